/*
 * Switches two controller faults off by writing an oversized error window for every axis, and
 * tells from the store's read copies whether that was done. The following-error window lives in
 * the tuning set, the synchronization-error window in the define set.
 */
#include "machine/UnsafeMode.h"

#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"

namespace velmora::machine {

bool followingErrorFaultDisabled(const config::ParameterStore& store) {
    return store.read.tuning[0].uiFollowingErrWindow == kFaultWindowOff;
}

bool synchronizationErrorFaultDisabled(const config::ParameterStore& store) {
    return store.read.define[0].uiSyncErrWindow == kFaultWindowOff;
}

bool disableFollowingErrorFault(link::LinkContext& link, config::ParameterStore& store) {
    // The whole set is sent, so the read copy must already hold the controller's values; only the
    // window is changed.
    config::AxisTuningSet tuning = store.read.tuning;
    for (config::AxisTuningParams& axis : tuning) {
        axis.uiFollowingErrWindow = kFaultWindowOff;
    }
    const bool written = config::WriteTuningSet(link, tuning);
    store.read.tuning = tuning;
    return written;
}

bool disableSynchronizationErrorFault(link::LinkContext& link, config::ParameterStore& store) {
    config::AxisDefineSet define = store.read.define;
    for (config::AxisDefineParams& axis : define) {
        axis.uiSyncErrWindow = kFaultWindowOff;
    }
    const bool written = config::WriteDefineSet(link, define);
    store.read.define = define;
    return written;
}

} // namespace velmora::machine
