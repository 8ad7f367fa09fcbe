#pragma once

// The messages a firmware upgrade posts while it runs. The worker never touches a window: it
// posts these events to one receiver on the user-interface thread (the main frame, or the
// shell's event loop), which routes progress to the progress display and the notice to the
// shown view.

#include "firmware/UpgradeFailure.h"

#include <QEvent>
#include <QString>
#include <optional>

namespace velmora::firmware {

// The shown view stops polling on 0 and resumes on 1 or 2.
inline constexpr int WM_UPGRADE_NOTIFY = 0x8000;
// Progress and state of the download, for the progress display.
inline constexpr int WM_UPGRADE_PROGRESS = 0x8200;
// The component being downloaded has changed.
inline constexpr int WM_UPGRADE_COMPONENT = 0x8201;

static_assert(WM_UPGRADE_NOTIFY >= QEvent::User && WM_UPGRADE_COMPONENT <= QEvent::MaxUser);

// The state carried by WM_UPGRADE_PROGRESS.
enum class UpgradeState : int {
    Downloading = 0, // percent is meaningful
    Installing = 1,  // the controller installs the component; the worker polls upgradeState
    Restarting = 2,  // the LB package went down; the reconnection completes the upgrade
    Failed = 3,
    Done = 4,
};

// The code carried by WM_UPGRADE_NOTIFY. Views pause on 0 and resume on 1 or 2.
enum class UpgradeNotice : int {
    Pause = 0,              // the download starts
    ResumeAfterFailure = 1, // the upgrade failed
    Resume = 2, // the controller restarts (worker), or a "DONE!" without restart (frame)
};

// A failed upgrade carries its percent where the download stopped and why it failed.
class UpgradeProgressEvent : public QEvent {
public:
    UpgradeProgressEvent(int percent, UpgradeState state,
                         std::optional<UpgradeFailure> failure = std::nullopt)
        : QEvent(static_cast<QEvent::Type>(WM_UPGRADE_PROGRESS)), percent_(percent), state_(state),
          failure_(std::move(failure)) {}
    int Percent() const { return percent_; }
    UpgradeState State() const { return state_; }
    const std::optional<UpgradeFailure>& Failure() const { return failure_; }

private:
    int percent_;
    UpgradeState state_;
    std::optional<UpgradeFailure> failure_;
};

// Carries the text the progress caption shows (the component's name, ": " and its identifier)
// and the component's name as a failure line names it (FailureComponentName).
class UpgradeComponentEvent : public QEvent {
public:
    UpgradeComponentEvent(QString text, QString name)
        : QEvent(static_cast<QEvent::Type>(WM_UPGRADE_COMPONENT)), text_(std::move(text)),
          name_(std::move(name)) {}
    const QString& Text() const { return text_; }
    const QString& Name() const { return name_; }

private:
    QString text_;
    QString name_;
};

class UpgradeNotifyEvent : public QEvent {
public:
    explicit UpgradeNotifyEvent(int code)
        : QEvent(static_cast<QEvent::Type>(WM_UPGRADE_NOTIFY)), code_(code) {}
    explicit UpgradeNotifyEvent(UpgradeNotice notice)
        : UpgradeNotifyEvent(static_cast<int>(notice)) {}
    int Code() const { return code_; }

private:
    int code_;
};

} // namespace velmora::firmware
