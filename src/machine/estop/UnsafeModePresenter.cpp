/*
 * Switches an error fault off on every axis by writing a whole parameter set through the port and
 * copying it into the store once accepted. The button queries read axis 0 of that store, so an
 * accepted write is what turns them false. Both disabling methods share failure_, so the success
 * of one also clears the text the other left.
 */
#include "machine/estop/UnsafeModePresenter.h"

#include "config/ParameterStore.h"
#include "machine/CommandPort.h"

namespace velmora::machine {

bool UnsafeModePresenter::FollowingButtonEnabled() const {
    return store_.read.tuning[0].uiFollowingErrWindow != kFaultWindowOff;
}

bool UnsafeModePresenter::SynchronizationButtonEnabled() const {
    return store_.read.define[0].uiSyncErrWindow != kFaultWindowOff;
}

void UnsafeModePresenter::DisableFollowingErrorFault() {
    // Works on a copy, so a refused write leaves the store untouched.
    config::AxisTuningSet tuning = store_.read.tuning;
    for (config::AxisTuningParams& axis : tuning) {
        axis.uiFollowingErrWindow = kFaultWindowOff;
    }
    if (!port_.WriteTuningSet(tuning)) {
        failure_ = QStringLiteral("The controller did not accept the change: the following "
                                  "error fault is still enabled.");
        return;
    }
    store_.read.tuning = tuning;
    failure_.clear();
}

void UnsafeModePresenter::DisableSynchronizationErrorFault() {
    config::AxisDefineSet define = store_.read.define;
    for (config::AxisDefineParams& axis : define) {
        axis.uiSyncErrWindow = kFaultWindowOff;
    }
    if (!port_.WriteDefineSet(define)) {
        failure_ = QStringLiteral("The controller did not accept the change: the "
                                  "synchronization error fault is still enabled.");
        return;
    }
    store_.read.define = define;
    failure_.clear();
}

} // namespace velmora::machine
