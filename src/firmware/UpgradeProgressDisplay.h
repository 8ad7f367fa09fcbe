#pragma once

// What the progress display shows for each WM_UPGRADE_PROGRESS: the bar, the percentage text,
// the status text, the line under it that says why an upgrade failed, and whether OK may close
// it. Any state above "done" is ignored.

#include "firmware/UpgradeMessages.h"

#include <QString>
#include <optional>

namespace velmora::firmware {

struct UpgradeProgressDisplay {
    int progress = 0; // 0 to 100
    QString percentText;
    QString statusText;
    QString failureText; // under the status of a failed upgrade: the component and the reason
    bool okEnabled = false;
};

// The display before any message: 0, "0%", no status, OK disabled.
UpgradeProgressDisplay InitialProgressDisplay();

// Nothing for a state the display does not know. A failed upgrade keeps the bar at percent,
// where its download stopped, and shows failure's line under "Upgrade Failed".
std::optional<UpgradeProgressDisplay>
ProgressDisplayFor(int percent, int state,
                   const std::optional<UpgradeFailure>& failure = std::nullopt);

// The caption while component is sent: caption, " [ ", component, " ]".
QString ProgressCaption(const QString& caption, const QString& component);

// The line that names the component being sent, in the dialog's body and the shell's output,
// where a narrow title bar cannot cut it: "Sending " and the component's caption text.
QString SendingLine(const QString& component);

} // namespace velmora::firmware
