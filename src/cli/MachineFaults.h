#pragma once

// What the status record says about faults: the machine state, the e-stops and each axis's
// fault and limit, as velmora-cli's faults and move commands print them, and what in it keeps
// an axis from moving.

#include "link/LinkContext.h"
#include "link/MachineStatus.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora::cli {

// The status record as the controller answers it; none when the link failed or it refused.
std::optional<link::MachineStatus> ReadMachineStatus(link::LinkContext& link);

// "Machine state:  Idle", "E-stops: ...", then one line per axis: "X axis:  none" or its fault
// ("Following"), with its limit after a comma.
QString FaultsText(const link::MachineStatus& status);
QJsonObject FaultsJson(const link::MachineStatus& status);
// True when an e-stop is activated or an axis reports a fault.
bool AnyFault(const link::MachineStatus& status);

// Why the axis cannot move now: an activated e-stop, a fault of the axis, a machine state other
// than Idle or Initialization; none when nothing in the status holds it back.
std::optional<QString> MotionBlocker(const link::MachineStatus& status, int axis);

} // namespace velmora::cli
