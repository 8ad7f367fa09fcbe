#pragma once

#include "machine/estop/EStopIndicators.h"

namespace velmora::machine {

class CommandPort;
class EStopWarning;

// Clears the axis faults, as Tools > Clear All Fault and a double-click on a fault or e-stop
// icon do. lastStatus holds the e-stop bytes of the last status record the frame kept. While
// any e-stop is activated nothing is sent and the warning asks for the release first; otherwise
// the warning closes and the result is that of the clear request.
bool ClearFaults(const EStopBytes& lastStatus, EStopWarning& warning, CommandPort& port);

} // namespace velmora::machine
