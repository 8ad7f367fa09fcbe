#pragma once

#include "machine/estop/EStopIndicators.h"

#include <QString>

namespace velmora::machine {

class CommandPort;
class EStopWarning;
class StatusBarPresenter;

// The main window's one-shot tools (File and Tools menus): each sends its command through the
// port and puts its result on the status bar, so no tool runs without a visible sign.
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
    // The result of a volume routine the controller state sent.
    void VolumeRoutineStarted(const QString& name, bool sent);

private:
    void Report(bool sent, const QString& done, const QString& tool);

    CommandPort& commands_;
    StatusBarPresenter& statusBar_;
};

} // namespace velmora::machine
