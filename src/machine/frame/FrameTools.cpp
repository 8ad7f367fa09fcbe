#include "machine/frame/FrameTools.h"

#include "machine/CommandPort.h"
#include "machine/estop/FaultClearing.h"
#include "machine/frame/StatusBarPresenter.h"

namespace velmora::machine {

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
        Report(cleared, QStringLiteral("Faults cleared"), QStringLiteral("Clear All Fault"));
    }
    return cleared;
}

void FrameTools::ClearFaultsConfirmed() {
    Report(commands_.ClearFaults(), QStringLiteral("Faults cleared"),
           QStringLiteral("Clear All Fault"));
}

void FrameTools::VolumeRoutineStarted(const QString& name, bool sent) {
    Report(sent, QStringLiteral("%1 started").arg(name), name);
}

void FrameTools::Report(bool sent, const QString& done, const QString& tool) {
    if (sent) {
        statusBar_.ActionDone(done);
    } else {
        statusBar_.ActionFailed(
            QStringLiteral("%1 failed: the controller did not take the command").arg(tool));
    }
}

} // namespace velmora::machine
