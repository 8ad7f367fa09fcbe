#pragma once

// What the progress display shows for each WM_UPGRADE_PROGRESS: the bar, the percentage text,
// the status text and whether OK may close it. Any state above "done" is ignored.

#include "firmware/UpgradeMessages.h"

#include <QString>
#include <optional>

namespace velmora::firmware {

struct UpgradeProgressDisplay {
    int progress = 0; // 0 to 100
    QString percentText;
    QString statusText;
    bool okEnabled = false;
};

// The display before any message: 0, "0%", no status, OK disabled.
UpgradeProgressDisplay InitialProgressDisplay();

// Nothing for a state the display does not know.
std::optional<UpgradeProgressDisplay> ProgressDisplayFor(int percent, int state);

// The caption while component is sent: caption, " [ ", component, " ]".
QString ProgressCaption(const QString& caption, const QString& component);

} // namespace velmora::firmware
