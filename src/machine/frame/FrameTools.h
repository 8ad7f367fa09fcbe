#pragma once

#include "machine/estop/EStopIndicators.h"
#include "machine/frame/StatusBarPresenter.h"

#include <QString>

namespace velmora::machine {

class CommandPort;
class EStopWarning;

// The main window's one-shot tools (File and Tools menus): each sends its command through the
// port and puts its result on the status bar, so no tool runs without a visible sign. A tool
// whose outcome the status records tell (faults cleared, a volume routine) has its text
// updated from them: it never stands beside a state that contradicts it.
class FrameTools {
public:
    FrameTools(CommandPort& commands, StatusBarPresenter& statusBar);

    void ReloadFirmwareConfiguration();
    void ResetZbUsb();
    void LightCycle(bool on);
    // The e-stop rules of ClearFaults decide; lastStatus holds the last status's e-stop bytes.
    bool ClearAllFaults(const EStopBytes& lastStatus, EStopWarning& warning);
    // The warning's OK: the user confirmed a safe condition, the clear is sent as it stands.
    void ClearFaultsConfirmed();
    // The result of a volume routine the controller state sent; findsVolume: Find Volume (its
    // result is the volume known), else Calibrate Volume (a calibration present).
    void VolumeRoutineStarted(const QString& name, bool sent, bool findsVolume);

private:
    void Report(bool sent, const QString& done, const QString& tool,
                StatusBarPresenter::OutcomeWatch watch = {});

    CommandPort& commands_;
    StatusBarPresenter& statusBar_;
};

} // namespace velmora::machine
