#include "firmware/UpgradeProgressDisplay.h"

namespace velmora::firmware {

UpgradeProgressDisplay InitialProgressDisplay() {
    return {0, QStringLiteral("0%"), QString(), false};
}

std::optional<UpgradeProgressDisplay> ProgressDisplayFor(int percent, int state) {
    switch (state) {
    case static_cast<int>(UpgradeState::Downloading):
        return UpgradeProgressDisplay{percent, QStringLiteral("%1%").arg(percent),
                                      QStringLiteral("Downloading..."), false};
    case static_cast<int>(UpgradeState::Installing):
    case static_cast<int>(UpgradeState::Restarting):
        return UpgradeProgressDisplay{100, QStringLiteral("100%"),
                                      QStringLiteral("Waiting for upgrade..."), false};
    case static_cast<int>(UpgradeState::Failed):
        return UpgradeProgressDisplay{100, QStringLiteral("100%"), QStringLiteral("Upgrade Failed"),
                                      true};
    case static_cast<int>(UpgradeState::Done):
        return UpgradeProgressDisplay{100, QStringLiteral("100%"), QStringLiteral("DONE!"), true};
    default:
        return std::nullopt;
    }
}

QString ProgressCaption(const QString& caption, const QString& component) {
    return caption + QStringLiteral(" [ ") + component + QStringLiteral(" ]");
}

} // namespace velmora::firmware
