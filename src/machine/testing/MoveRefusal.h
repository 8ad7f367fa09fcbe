#pragma once

// Why a move of the axes is not sent, or was refused by the controller, in words for the status
// bar: "Y: not moved: the pendant e-stop is activated". The rules read the last status record;
// the panels that move axes (test moves, cycles, the on-screen joystick) share them.

#include <QString>
#include <array>
#include <cstdint>

namespace velmora::link {
struct MachineStatus;
}

namespace velmora::machine {

class ControllerState;

// The axes of a mask (bit 0 X) as the messages name them: "X", "Y, Z"; "no axis" for 0.
QString AxesName(std::uint8_t mask);

// What in a status record stops every move: the activated e-stops first ("the pendant and
// chassis e-stops are activated"), else the axes in fault ("X is in fault (Following)").
// Empty when the record shows neither.
QString MoveBlocker(const link::MachineStatus& status);

// Why targets are not sent: the first axis of the mask whose target lies outside its travel as
// the volume data gives it (the two physical limits), "Position 2 = 250 mm is outside the travel
// of Y (0 to 199.5 mm)". Empty while the volume is not known or every target is inside.
QString TravelRefusal(std::uint8_t mask, const QString& targetName,
                      const std::array<double, 3>& target, const ControllerState& state);

// The blocker of a status record, else its machine state when that is not Idle ("the machine
// is \"In Fault\""); empty when the record shows nothing that stops a move.
QString StatusRefusal(const link::MachineStatus& status);

// The blocker of the last status while the link is up and a status was read; empty otherwise
// (nothing known stops a move, so it is sent and the controller decides).
QString KnownMoveBlocker(const ControllerState& state);

// Why the controller did not take a move, as far as the tool can tell: no link, the blocker of
// the last status, a machine state other than Idle, else that the controller refused it.
QString RefusalReason(const ControllerState& state);

} // namespace velmora::machine
