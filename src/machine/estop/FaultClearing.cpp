#include "machine/estop/FaultClearing.h"

#include "machine/CommandPort.h"
#include "machine/estop/EStopWarning.h"

namespace velmora::machine {

bool ClearFaults(const EStopBytes& lastStatus, EStopWarning& warning, CommandPort& port) {
    if (lastStatus.anyActivated()) {
        warning.show(WarningText::ReleaseBeforeClearing);
        return false;
    }
    warning.close();
    return port.clearFaults();
}

} // namespace velmora::machine
