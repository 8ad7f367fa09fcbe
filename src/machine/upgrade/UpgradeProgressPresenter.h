#pragma once

#include "firmware/UpgradeProgressDisplay.h"

#include <QString>
#include <chrono>
#include <optional>

namespace velmora::machine {

// The progress dialog's rules beside its texts: what a progress message changes, when the
// restart limit runs, when the paused view must be told to resume and the installed versions
// read back, and when the dialog may close.
class UpgradeProgressPresenter {
public:
    struct Step {
        firmware::UpgradeProgressDisplay display;
        bool startRestartLimit = false; // the controller went down for its restart
        bool stopRestartLimit = false;
        // Done without a restart: the worker sends no notice, so the view would stay paused.
        bool resumeView = false;
        bool readVersionsBack = false; // done: list what the controller reports now
    };

    // Nothing for a state the display does not know (nothing changes then).
    std::optional<Step> OnProgress(int percent, int state,
                                   const std::optional<firmware::UpgradeFailure>& failure = {});
    // The component now sent (its caption text and its name for a failure line); gives the
    // line that names it in the dialog's body.
    QString OnComponent(const QString& text, const QString& name);
    // The controller stayed away longer than limit after its restart: the upgrade failed, and
    // the line says so for the component that restarted it.
    std::optional<Step> OnRestartLimit(std::chrono::milliseconds limit);
    // The reconnection completes only an upgrade that waits for the controller's restart; a
    // reconnection after an unplug in the middle of a download is no success.
    bool WaitsForRestart() const;
    // Escape, the close box and OK work only once the upgrade is done or has failed.
    bool MayClose() const { return mayClose_; }

private:
    int state_ = -1;
    bool mayClose_ = false;
    QString component_;
};

} // namespace velmora::machine
