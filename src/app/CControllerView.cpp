#include "app/CControllerView.h"

#include "app/CMainFrame.h"
#include "app/UpgradeNotifyEvent.h"

#include <QKeyEvent>

namespace velmora::app {

CControllerView::CControllerView(CMainFrame& frame) : frame_(frame) {}

CControllerView::~CControllerView() {
    StopPolling();
}

void CControllerView::InitialUpdate() {
    frame_.SetActiveView(this);
    if (frame_.Model().LinkUp()) {
        // Posted, as the connection itself would arrive, so the view has finished its set-up.
        QMetaObject::invokeMethod(this, &CControllerView::OnLinkUp, Qt::QueuedConnection);
    }
}

void CControllerView::ReloadFirmwareConfiguration() {
    frame_.SendReloadConfig();
}

std::string CControllerView::PollOwner() const {
    // A switch creates the new view before the old one dies: the address keeps their
    // registrations apart.
    return "view@" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
}

void CControllerView::StartPolling(std::chrono::milliseconds period,
                                   std::vector<machine::PollScheduler::Step> steps) {
    frame_.Polls().SetPollSet(PollOwner(), period, std::move(steps));
}

void CControllerView::StopPolling() {
    frame_.Polls().RemovePollSet(PollOwner());
}

bool CControllerView::Polling() const {
    return frame_.Polls().HasPollSet(PollOwner());
}

bool CControllerView::event(QEvent* event) {
    if (static_cast<int>(event->type()) == WM_UPGRADE_NOTIFY) {
        const int code = static_cast<UpgradeNotifyEvent*>(event)->Code();
        if (code == 0) {
            frame_.Polls().Pause();
        } else if (code == 1 || code == 2) {
            frame_.Polls().Resume();
        }
        UpgradeNotify(code);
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
