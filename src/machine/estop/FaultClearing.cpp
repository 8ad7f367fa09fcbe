/*
 * Decides from the passed status bytes alone whether a clear is sent.
 */
#include "machine/estop/FaultClearing.h"

#include "machine/CommandPort.h"
#include "machine/estop/EStopWarning.h"

namespace velmora::machine {

bool ClearFaults(const EStopBytes& lastStatus, EStopWarning& warning, CommandPort& port) {
    if (lastStatus.AnyActivated()) {
        warning.Show(WarningText::ReleaseBeforeClearing);
        return false;
    }
    // Closes before sending, so the warning goes even when the request then returns false.
    warning.Close();
    return port.ClearFaults();
}

} // namespace velmora::machine
