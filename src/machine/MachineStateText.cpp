/*
 * Turns the controller's state number into display text and builds the view captions from it.
 * State 0 counts as disconnected and gets a caption of its own in both views.
 */
#include "machine/MachineStateText.h"

#include <array>

namespace velmora::machine {

// The state is the index into the table: 4 gives "Idle", while 7 lies past the end and gives an
// empty string.
QString MachineStateText(std::uint8_t state) {
    static const std::array<const char*, 7> texts = {
        "", "Unconfigured", "Initialization", "Finding Volume", "Idle", "In Fault", "Asleep"};
    return state < texts.size() ? QLatin1String(texts[state]) : QString();
}

QString ConfigurationCaption(std::uint8_t state) {
    if (state == 0) {
        return QStringLiteral("Configuration (Disconnected from Machine) : ");
    }
    return QStringLiteral("Configuration (Machine Found!) : ") + MachineStateText(state);
}

std::optional<QString> TestingCaption(std::uint8_t state) {
    // Must stay the last index of the table in MachineStateText when a state is added.
    constexpr std::uint8_t kLastKnown = 6;
    if (state == 0) {
        return QStringLiteral("Testing (Disconnected from Machine) : ");
    }
    if (state > kLastKnown) {
        return std::nullopt;
    }
    return QStringLiteral("Testing (Machine Found!) : Machine ") + MachineStateText(state);
}

QString DisconnectedSetupCaption() {
    return QStringLiteral("Machine Setup And Configuration (Disconnected from Machine )");
}

} // namespace velmora::machine
