#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::machine {

// "Unconfigured" ... "Asleep" for states 1 to 6; empty for 0 and unknown states.
QString MachineStateText(std::uint8_t state);

// The frame caption while the Configuration view is shown.
QString ConfigurationCaption(std::uint8_t state);

// The Testing view's title for a machine state; nothing for states it does not know (the title
// stays as it was).
std::optional<QString> TestingCaption(std::uint8_t state);

// The caption before any status and after a disconnection.
QString DisconnectedSetupCaption();

} // namespace velmora::machine
