/*
 * Maps upgrade progress to the texts, bar position and OK state of the display, without touching a
 * window. ProgressDisplayFor builds a complete new value for each state, so nothing carries over
 * from the previous one.
 */
#include "firmware/UpgradeProgressDisplay.h"

#include <algorithm>

namespace velmora::firmware {

namespace {

// The second % has no digit after it and stays literal: 7 gives "7%".
QString PercentText(int percent) {
    return QStringLiteral("%1%").arg(percent);
}

} // namespace

UpgradeProgressDisplay InitialProgressDisplay() {
    return {0, PercentText(0), QString(), QString(), false};
}

std::optional<UpgradeProgressDisplay>
ProgressDisplayFor(int percent, int state, const std::optional<UpgradeFailure>& failure) {
    switch (state) {
    case static_cast<int>(UpgradeState::Downloading):
        return UpgradeProgressDisplay{percent, PercentText(percent),
                                      QStringLiteral("Downloading..."), QString(), false};
    case static_cast<int>(UpgradeState::Installing):
    // Both states follow a complete download, so the bar is full whatever percent says.
    case static_cast<int>(UpgradeState::Restarting):
        return UpgradeProgressDisplay{100, PercentText(100),
                                      QStringLiteral("Waiting for upgrade..."), QString(), false};
    case static_cast<int>(UpgradeState::Failed): {
        // Keeps the bar in range for any caller: -1 becomes 0 and 120 becomes 100.
        const int stopped = std::clamp(percent, 0, 100);
        return UpgradeProgressDisplay{stopped, PercentText(stopped),
                                      QStringLiteral("Upgrade Failed"),
                                      failure ? UpgradeFailureLine(*failure) : QString(), true};
    }
    case static_cast<int>(UpgradeState::Done):
        return UpgradeProgressDisplay{100, PercentText(100), QStringLiteral("DONE!"), QString(),
                                      true};
    // state arrives as a plain int, so values outside UpgradeState are possible; an empty result
    // means there is nothing to show for them.
    default:
        return std::nullopt;
    }
}

QString ProgressCaption(const QString& caption, const QString& component) {
    return caption + QStringLiteral(" [ ") + component + QStringLiteral(" ]");
}

QString SendingLine(const QString& component) {
    return QStringLiteral("Sending ") + component;
}

} // namespace velmora::firmware
