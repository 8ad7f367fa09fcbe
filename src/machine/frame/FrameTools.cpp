#include "machine/frame/FrameTools.h"

#include "machine/CommandPort.h"
#include "machine/estop/FaultClearing.h"
#include "machine/frame/StatusBarPresenter.h"
#include "machine/testing/MoveRefusal.h"

namespace velmora::machine {

namespace {

using Outcome = StatusBarPresenter::Outcome;

bool InFaultOrAsleep(const link::MachineStatus& status) {
    const auto state = static_cast<link::MachineState>(status.machineState);
    return state == link::MachineState::InFault || state == link::MachineState::Asleep;
}

// The status records after a clear tell whether the machine left its fault. The first one may
// have been read before the clear (the poll runs on its own thread), so only a second record
// still in fault says that the clear did not take.
StatusBarPresenter::OutcomeWatch FaultsWatch() {
    return [seen = 0](const link::MachineStatus& status) mutable -> std::optional<Outcome> {
        if (!InFaultOrAsleep(status)) {
            return Outcome{QStringLiteral("Faults cleared"), false};
        }
        if (++seen < 2) {
            return std::nullopt;
        }
        return Outcome{QStringLiteral("Faults not cleared: %1").arg(StatusRefusal(status)), true};
    };
}

// A volume routine runs while the machine is finding the volume; once it leaves that state the
// routine's result is in the record: the volume known, or the calibration present.
StatusBarPresenter::OutcomeWatch RoutineWatch(const QString& name, bool findsVolume) {
    return [name, findsVolume,
            running = false](const link::MachineStatus& status) mutable -> std::optional<Outcome> {
        if (static_cast<link::MachineState>(status.machineState) ==
            link::MachineState::FindingVolume) {
            running = true;
            return Outcome{QStringLiteral("%1 running").arg(name), false, false};
        }
        const bool result = findsVolume ? status.VolumeKnown() : status.CalibrationPresent();
        if (!running && !result && !InFaultOrAsleep(status)) {
            return std::nullopt; // not begun yet
        }
        if (result && !InFaultOrAsleep(status)) {
            return Outcome{QStringLiteral("%1 done").arg(name), false};
        }
        return Outcome{QStringLiteral("%1 ended without a result: %2")
                           .arg(name, StatusRefusal(status).isEmpty()
                                          ? QStringLiteral("the controller reported none")
                                          : StatusRefusal(status)),
                       true};
    };
}

} // namespace

FrameTools::FrameTools(CommandPort& commands, StatusBarPresenter& statusBar)
    : commands_(commands), statusBar_(statusBar) {}

void FrameTools::ReloadFirmwareConfiguration() {
    Report(commands_.ReloadConfig(), QStringLiteral("Configuration reloaded"),
           QStringLiteral("Reload Firmware Configuration"));
}

void FrameTools::ResetZbUsb() {
    Report(commands_.ResetZbUsb(), QStringLiteral("ZB USB reset"), QStringLiteral("Reset ZB USB"));
}

void FrameTools::LightCycle(bool on) {
    Report(commands_.LightCycle(on),
           on ? QStringLiteral("Light cycle test on") : QStringLiteral("Light cycle test off"),
           on ? QStringLiteral("Light Cycle Test Enable")
              : QStringLiteral("Light Cycle Test Disable"));
}

bool FrameTools::ClearAllFaults(const EStopBytes& lastStatus, EStopWarning& warning) {
    const bool cleared = ClearFaults(lastStatus, warning, commands_);
    if (lastStatus.AnyActivated()) {
        statusBar_.ActionFailed(QStringLiteral("Faults not cleared: release the e-stop first"));
    } else {
        Report(cleared, QStringLiteral("Faults cleared"), QStringLiteral("Clear All Fault"),
               FaultsWatch());
    }
    return cleared;
}

void FrameTools::ClearFaultsConfirmed() {
    Report(commands_.ClearFaults(), QStringLiteral("Faults cleared"),
           QStringLiteral("Clear All Fault"), FaultsWatch());
}

void FrameTools::VolumeRoutineStarted(const QString& name, bool sent, bool findsVolume) {
    Report(sent, QStringLiteral("%1 started").arg(name), name, RoutineWatch(name, findsVolume));
}

void FrameTools::Report(bool sent, const QString& done, const QString& tool,
                        StatusBarPresenter::OutcomeWatch watch) {
    if (sent) {
        statusBar_.ActionDone(done, std::move(watch));
    } else {
        statusBar_.ActionFailed(
            QStringLiteral("%1 failed: the controller did not take the command").arg(tool));
    }
}

} // namespace velmora::machine
