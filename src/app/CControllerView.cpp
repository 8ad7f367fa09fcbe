#include "app/CControllerView.h"

#include "app/CMainFrame.h"
#include "app/UpgradeNotifyEvent.h"
#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <cstring>

namespace velmora::app {

CControllerView::CControllerView(CMainFrame& frame) : m_frame(frame) {}

void CControllerView::initialUpdate() {
    m_frame.setActiveView(this);
    if (m_frame.state().linkUp()) {
        const auto& reply = m_frame.state().lastConnectReply();
        auto copy = std::make_unique<std::uint8_t[]>(reply.size());
        std::memcpy(copy.get(), reply.data(), reply.size());
        QCoreApplication::postEvent(
            this, new link::ReplyEvent(link::WM_CTRL_CONNECTED, 0, std::move(copy), reply.size()));
    }
}

void CControllerView::reloadFirmwareConfiguration() {
    m_frame.sendReloadConfig();
}

bool CControllerView::event(QEvent* event) {
    if (const link::ReplyEvent* message = link::ReceiveControllerMessage(event)) {
        controllerMessage(*message);
        return true;
    }
    const int type = static_cast<int>(event->type());
    if (type == WM_UPGRADE_NOTIFY) {
        upgradeNotify(static_cast<UpgradeNotifyEvent*>(event)->code());
        return true;
    }
    return QWidget::event(event);
}

void CControllerView::keyPressEvent(QKeyEvent* event) {
    // A form view is no dialog: Enter and Escape must never close or cancel it.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace velmora::app
