#pragma once

#include "link/records/SyncSettings.h"
#include "machine/ControlTips.h"
#include "machine/estop/EStopIndicators.h"
#include "machine/lights/LightsPresenter.h"
#include "machine/testing/AxisIndicators.h"

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>

namespace velmora::link {
struct MachineStatus;
}
namespace velmora::records {
struct TemperatureSensors;
}

namespace velmora::machine {

class ChartHistory;
class CommandPort;
class ControllerState;

// The Testing view polls the status and, less often, the thermometers while connected.
inline constexpr std::chrono::milliseconds kTestingStatusPeriod{200};
inline constexpr std::chrono::milliseconds kTestingTemperaturePeriod{1000};

// Everything the Testing view's frame draws (the axis test-move, sync, lights, joystick and USB
// log panels have their own classes).
struct TestingScreen {
    bool connected = false;     // every child control follows it
    bool pollingWanted = false; // status and thermometer polling run while connected
    QString windowText = QStringLiteral("Disconnected from Machine");
    QString title; // the document title
    // Enable rules.
    bool motionEnabled = false;   // both motion panels, all their controls
    bool syncEnabled = false;     // Sync Settings..., Apply Sync Settings, Disable Sync, USB log
    bool joystickEnabled = false; // On-Screen Joystick...
    bool tripModeEnabled = false;
    // The trip-mode drop-down shows the application-wide selection only while bound (volume
    // known); otherwise its first entry.
    int tripModeIndex = 0;
    bool tripModeBound = false;
    // The frame's connected-only menu items ("&Save Configuration to PC" and View "&Tuning" stay
    // as they are when these are greyed; the access-gated items also need the unlock).
    bool connectedMenus = false;
    // PI-200. The connection icon is grey until a status of this connection has told the
    // interface's state.
    bool probeLinkKnown = false;
    bool probeConnected = false;
    std::array<bool, 6> probeBits{};    // icons PDAMP, PPOFF, STOP, SYNC, HALT, ERROR
    std::array<bool, 3> probeChecked{}; // the PDAMP, PPOFF, STOP check boxes
    // Pendant.
    std::array<QString, 3> joystickText{QStringLiteral("X: 0%"), QStringLiteral("Y: 0%"),
                                        QStringLiteral("Z: 0%")};
    int joystickMode = 0; // the image: 0 not connected, 1 slow, 2 rapid
    QString joystickModeText = QStringLiteral("     NC");
    std::array<bool, 8> buttonPressed{};
    // Sensors.
    QString triggerCount = QStringLiteral("0");
    QString triggerSource = QStringLiteral("None");
    QString triggerPosition = QStringLiteral("(0, 0, 0)");
    QString triggerTime = QStringLiteral("(0, 000000000)");
    std::array<AxisIndicatorRow, 3> axes;
    std::array<QString, 4> temperatures;
    // Why greyed controls are greyed, for their tooltips (empty when they are not).
    QString controlsWhy; // every control while disconnected; the sync buttons and USB log
    QString motionWhy;
    QString joystickWhy;
    QString tripModeWhy;
};

// The Testing view's rules: what it shows for the link, each status and the thermometers, which
// controls and menu items it enables, and what its clicks and poll ticks send.
class TestingPresenter {
public:
    TestingPresenter(CommandPort& port, ControllerState& state, ChartHistory& history,
                     EStopWarning& warning);

    const TestingScreen& Screen() const { return screen_; }
    const EStopIndicators& EStop() const { return estop_; }
    const TestingFlags& Flags() const { return flags_; }
    // The Lights group: reset at set-up and disconnection, read at connection, its channels
    // locked whenever the menu rules run.
    LightsPresenter& Lights() { return lights_; }
    const LightsPresenter& Lights() const { return lights_; }
    // Whether a status stored chart samples since the last call; asking clears it.
    bool ChartsChanged();

    // Lifecycle and controller events. The frame has updated the controller state before the
    // status reaches the view, so positions come from ControllerState::PositionMm().
    void SetUp();
    void OnConnected();
    void OnDisconnected();
    void OnStatus(const link::MachineStatus& status);
    void OnTemperatures(const records::TemperatureSensors& sensors);
    // The last synchronization settings read: their channel 1 and 2 input selections name the
    // routed trigger sources (all zero until a read).
    void OnSyncSettings(const records::SyncSettings& settings) { sync_ = settings; }
    // The count was cleared on the user's word: it shows 0 until the next status.
    void TriggerCountCleared() { screen_.triggerCount = QStringLiteral("0"); }
    // The frame started "&Reload Firmware Configuration" with this view shown; the joystick
    // dialog waits for a status that reports the configuration no longer busy.
    void ReloadStarted();

    // Clicks. which: 0 PDAMP, 1 PPOFF, 2 STOP.
    void ProbeSignalClicked(int which, bool checked);
    // index: 0 "Ignore", 1 "Expected", 2 "Unexpected".
    void TripModeSelected(int index);

    static QStringList TripModeItems();

private:
    void ForgetStatus();
    void ShowMachineState(std::uint8_t state);
    void ShowProbeInterface(std::uint16_t bits);
    void ShowPendant(const link::MachineStatus& status);
    void ShowSensors(const link::MachineStatus& status);
    void RefreshFlags(const link::MachineStatus& status);
    void ShowJoystickMode(std::uint8_t mode);
    void ApplyEnableRules();
    int BoundTripModeIndex() const;

    CommandPort& port_;
    ControllerState& state_;
    ChartHistory& history_;
    EStopIndicators estop_;
    LightsPresenter lights_;
    TestingScreen screen_;
    TestingFlags flags_;
    records::SyncSettings sync_;
    // Caches of what is shown: -1 never shown.
    std::array<int, 6> probeShown_{};
    std::array<std::uint16_t, 3> joystickShown_{};
    std::uint8_t buttonsShown_ = 0;
    std::uint8_t stateShown_ = 0;
    bool chartsChanged_ = false;
};

} // namespace velmora::machine
