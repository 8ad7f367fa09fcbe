#include "app/CControllerView.h"

#include "app/CMainFrame.h"
#include "app/UpgradeNotifyEvent.h"

#include <QKeyEvent>
#include <algorithm>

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

std::string CControllerView::PollOwner(const std::string& name) const {
    // A switch creates the new view before the old one dies: the address keeps their
    // registrations apart.
    return "view@" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "/" + name;
}

void CControllerView::StartPolling(std::chrono::milliseconds period,
                                   std::vector<machine::PollScheduler::Step> steps,
                                   const std::string& name) {
    const std::string owner = PollOwner(name);
    frame_.Polls().SetPollSet(owner, period, std::move(steps));
    if (std::find(pollSets_.begin(), pollSets_.end(), owner) == pollSets_.end()) {
        pollSets_.push_back(owner);
    }
}

void CControllerView::StopPolling() {
    for (const std::string& owner : pollSets_) {
        frame_.Polls().RemovePollSet(owner);
    }
    pollSets_.clear();
}

bool CControllerView::Polling() const {
    return std::any_of(pollSets_.begin(), pollSets_.end(), [this](const std::string& owner) {
        return frame_.Polls().HasPollSet(owner);
    });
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
