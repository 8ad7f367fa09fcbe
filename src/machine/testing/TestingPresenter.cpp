/*
 * Keeps what the Testing view shows: connection events, status records and clicks come in, and the
 * result is left in screen_ for the view to draw. The conditions for using the controls are
 * gathered in flags_, and ApplyEnableRules turns them into enabled states and the reasons for
 * greyed controls, so a change of a flag has to be followed by a call to it. The last shown probe
 * bits, joystick readings, buttons and machine state are cached to skip unchanged values, and a
 * cache must be reset together with the fields it guards.
 */
#include "machine/testing/TestingPresenter.h"

#include "link/MachineStatus.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/TriggerRecord.h"
#include "machine/CommandPort.h"
#include "machine/ControllerState.h"
#include "machine/MachineStateText.h"
#include "machine/testing/ChartHistory.h"
#include "machine/testing/TriggerText.h"

namespace velmora::machine {

namespace {

constexpr std::uint8_t kUnconfigured = 1;
constexpr std::uint8_t kInitialization = 2;
constexpr std::uint8_t kAsleep = 6;
constexpr std::uint8_t kNoStateShown = 0xFF;
constexpr std::uint16_t kJoystickCentre = 512;
constexpr std::uint16_t kNoReadingShown = 0xFFFF; // above every reading
constexpr int kJoystickSpan = 1023;
constexpr std::uint8_t kAllButtonsReleased = 0xFF;
constexpr std::uint16_t kProbeLinkDown = 1U << 5;
constexpr int kTripModes = 3;

// probeInterfaceBits bit of each PI-200 indicator, in TestingScreen::probeBits order.
constexpr std::array<unsigned, 6> kProbeBit = {2, 1, 0, 4, 3, 5};

// The control values of the PDAMP, PPOFF and STOP check boxes: {unchecked, checked}.
constexpr std::array<std::array<std::uint16_t, 2>, 3> kProbeSignal = {{
    {0x2000, 0x2004},
    {0x1000, 0x1002},
    {0x0800, 0x0801},
}};

// Percent of full deflection, truncated towards zero: 0 ... 1023 show -50 ... 49.
int JoystickPercent(std::uint16_t reading) {
    // Multiplying first keeps the integer division useful: a reading of 700 gives 18800 / 1023 =
    // 18, while dividing first would give 0.
    return ((static_cast<int>(reading) - kJoystickCentre) * 100) / kJoystickSpan;
}

QString Celsius(float value) {
    return QString::number(static_cast<double>(value), 'f', 3);
}

} // namespace

TestingPresenter::TestingPresenter(CommandPort& port, ControllerState& state, ChartHistory& history,
                                   EStopWarning& warning)
    : port_(port), state_(state), history_(history), estop_(warning), lights_(port) {}

QStringList TestingPresenter::TripModeItems() {
    // The order has to match the values of TripMode, since BoundTripModeIndex and TripModeSelected
    // cast between index and enum directly.
    return {QStringLiteral("Ignore"), QStringLiteral("Expected"), QStringLiteral("Unexpected")};
}

bool TestingPresenter::ChartsChanged() {
    // Reading the flag clears it, so a change is reported to the first caller only.
    return std::exchange(chartsChanged_, false);
}

void TestingPresenter::SetUp() {
    screen_ = {};
    flags_ = {};
    // -1 equals neither bit value, so the first status writes every probe indicator.
    probeShown_.fill(-1);
    joystickShown_.fill(kJoystickCentre);
    buttonsShown_ = kAllButtonsReleased;
    chartsChanged_ = false;
    // The history is not sampled while no Testing view is shown.
    history_.Break();
    estop_.SetUp();
    ApplyEnableRules();
    // ShowMachineState returns early for the state already shown; this marker makes the call with
    // 0 below take effect even when 0 was shown before.
    stateShown_ = kNoStateShown;
    for (AxisIndicatorRow& row : screen_.axes) {
        UpdateAxisRow(0, row);
    }
    ShowMachineState(0);
    // Set after ShowMachineState, which may put a caption of its own in the title.
    screen_.title = QStringLiteral("Testing (Disconnected from Machine )");
    lights_.Reset();
}

void TestingPresenter::OnConnected() {
    flags_.connected = true;
    ApplyEnableRules();
    screen_.windowText = QStringLiteral("Connected to Machine");
    screen_.title = QStringLiteral("Testing (Connected to Machine ) : ");
    screen_.connectedMenus = true;
    lights_.LockChannels();
    lights_.ReadModules();
    screen_.pollingWanted = true;
    // Comes after the title is set, so a caption for this state, if there is one, replaces it.
    // Coming from state 0 this also locks the light channels again.
    ShowMachineState(kInitialization);
}

void TestingPresenter::OnDisconnected() {
    // The other flags keep their last values. Every enabled state also requires connected, so
    // clearing this one greys them all.
    flags_.connected = false;
    ApplyEnableRules();
    screen_.windowText = QStringLiteral("Disconnected from Machine");
    screen_.title = QStringLiteral("Testing (Disconnected from Machine ) : ");
    // Set here too because ShowMachineState(0) does nothing when 0 is already the state shown.
    screen_.connectedMenus = false;
    screen_.pollingWanted = false;
    history_.Break();
    ShowMachineState(0);
    // The e-stop states and the PI-200 link are not known again until the next status.
    estop_.ShowUnknown();
    screen_.probeLinkKnown = false;
    ForgetStatus();
    lights_.Reset();
}

void TestingPresenter::ForgetStatus() {
    // Every indicator the status fed is grey and blank until the next status says otherwise;
    // the caches are cleared so that it redraws them all.
    for (AxisIndicatorRow& row : screen_.axes) {
        row = {};
    }
    screen_.probeBits.fill(false);
    probeShown_.fill(-1);
    screen_.joystickMode = 0;
    screen_.joystickModeText.clear();
    screen_.joystickText = {QStringLiteral("X: "), QStringLiteral("Y: "), QStringLiteral("Z: ")};
    // The centre value would not do here: a stick at rest would match the cache and its axis texts
    // would stay without a percentage.
    joystickShown_.fill(kNoReadingShown);
    screen_.buttonPressed.fill(false);
    // This agrees with the cleared buttons above, so skipping an equal first reading still leaves
    // them right.
    buttonsShown_ = kAllButtonsReleased;
}

void TestingPresenter::OnStatus(const link::MachineStatus& status) {
    const std::array<double, 3> velocity = {status.velocity[0], status.velocity[1],
                                            status.velocity[2]};
    // The temperature travels as the fourth value behind the three motor currents.
    const std::array<double, 4> current = {status.motorCurrent[0], status.motorCurrent[1],
                                           status.motorCurrent[2], status.temperature};
    history_.Store(state_.PositionMm(), velocity, current);
    chartsChanged_ = true;

    ShowProbeInterface(status.probeInterfaceBits);
    // The e-stops are updated in ShowPendant as well, so without valid pendant data they, the
    // joystick texts and the buttons keep what they last showed.
    if (status.PendantDataValid()) {
        ShowPendant(status);
    }
    ShowSensors(status);
    // Has to follow ShowProbeInterface, because the probeLink flag is taken from the
    // probeConnected set there.
    RefreshFlags(status);
    ShowJoystickMode(static_cast<std::uint8_t>(status.Joystick()));
    for (std::size_t axis = 0; axis < screen_.axes.size(); ++axis) {
        UpdateAxisRow(status.axisStatus[axis], screen_.axes[axis]);
    }
    ShowMachineState(status.machineState);
    history_.Advance();
}

void TestingPresenter::ShowProbeInterface(std::uint16_t bits) {
    screen_.probeLinkKnown = true;
    // The bit reports the link as down, so connected is its inverse: 0x20 set means not connected.
    screen_.probeConnected = (bits & kProbeLinkDown) == 0;
    for (std::size_t i = 0; i < kProbeBit.size(); ++i) {
        const int bit = (bits & (1U << kProbeBit[i])) != 0 ? 1 : 0;
        // The comparison is with the last reported bit, not with the check box. A box ticked in
        // ProbeSignalClicked therefore keeps the clicked value until the reported bit changes, and
        // is not reset by each status that arrives in between.
        if (bit == probeShown_[i]) {
            continue;
        }
        probeShown_[i] = bit;
        screen_.probeBits[i] = bit != 0;
        if (i < screen_.probeChecked.size()) {
            screen_.probeChecked[i] = bit != 0;
        }
    }
}

void TestingPresenter::ShowPendant(const link::MachineStatus& status) {
    if (status.joystickRaw != joystickShown_) {
        joystickShown_ = status.joystickRaw;
        static const std::array<QString, 3> kAxis = {QStringLiteral("X"), QStringLiteral("Y"),
                                                     QStringLiteral("Z")};
        for (std::size_t axis = 0; axis < kAxis.size(); ++axis) {
            screen_.joystickText[axis] = QStringLiteral("%1: %2%")
                                             .arg(kAxis[axis])
                                             .arg(JoystickPercent(status.joystickRaw[axis]));
        }
    }
    // Buttons sit in the low byte and read 0 while pressed: 0xFE shows the first button pressed
    // and the others released.
    const auto buttons = static_cast<std::uint8_t>(status.pendantWord & 0xFFU);
    if (buttons != buttonsShown_) {
        buttonsShown_ = buttons;
        for (unsigned i = 0; i < screen_.buttonPressed.size(); ++i) {
            screen_.buttonPressed[i] = (buttons & (1U << i)) == 0;
        }
    }
    estop_.UpdateAll(
        {status.pendantEStop, status.chassisEStop, status.softwareEStop, status.estopAux},
        status.machineState);
}

void TestingPresenter::ShowSensors(const link::MachineStatus& status) {
    const records::TriggerRecord trigger = records::DecodeTriggerRecord(status.lastTrigger);
    screen_.triggerCount = QString::number(status.triggerCount);
    screen_.triggerSource =
        TriggerSourceText(trigger.sourceMask, sync_.channel1Input, sync_.channel2Input);
    screen_.triggerPosition = TriggerPositionText(trigger.position);
    screen_.triggerTime = TriggerTimeText(trigger.time);
}

void TestingPresenter::RefreshFlags(const link::MachineStatus& status) {
    const bool volumeKnown = state_.VolumeValid();
    const bool volumeChanged = volumeKnown != flags_.volumeKnown;
    flags_.volumeKnown = volumeKnown;
    flags_.configured = status.machineState != kUnconfigured;
    flags_.probeLink = screen_.probeConnected;
    // Ends the wait begun by ReloadStarted: the flag holds until a status reports configBusy as 0,
    // and the joystick stays disabled that long.
    if (status.configBusy == 0) {
        flags_.reloadBusy = false;
    }
    // The drop-down is bound again only when the volume becomes known or is lost. tripModeBound is
    // set first because BoundTripModeIndex reads it: a known volume gives the current trip mode, a
    // lost one gives 0.
    if (volumeChanged) {
        screen_.tripModeBound = volumeKnown;
        screen_.tripModeIndex = BoundTripModeIndex();
    }
    ApplyEnableRules();
}

void TestingPresenter::ShowJoystickMode(std::uint8_t mode) {
    static const std::array<QString, 3> kTexts = {
        QStringLiteral("     NC"), QStringLiteral("Slow Mode"), QStringLiteral("Rapid Mode")};
    // A mode above 2 has no text; the last mode and its text stay.
    if (mode >= kTexts.size()) {
        return;
    }
    screen_.joystickMode = mode;
    screen_.joystickModeText = kTexts[mode];
}

void TestingPresenter::ShowMachineState(std::uint8_t state) {
    if (state == stateShown_) {
        return;
    }
    // The menu rules run when the state leaves or enters 0 (disconnected) or 6 (asleep); they
    // lock the light channels until the next module selection.
    if (stateShown_ == 0 || stateShown_ == kAsleep || state == 0 || state == kAsleep) {
        lights_.LockChannels();
    }
    // This looks at the state being left, so it must run before stateShown_ is overwritten. Going
    // from asleep to 0 turns the menus on here and off again below, so the state being entered
    // decides.
    if (stateShown_ == 0 || stateShown_ == kAsleep) {
        screen_.connectedMenus = true;
    }
    stateShown_ = state;
    if (const auto caption = TestingCaption(state)) {
        screen_.title = *caption;
    }
    if (state == 0) {
        screen_.connectedMenus = false;
    } else if (state == kAsleep) {
        screen_.connectedMenus = true;
    }
}

void TestingPresenter::ApplyEnableRules() {
    screen_.connected = flags_.connected;
    screen_.motionEnabled = flags_.connected && flags_.configured;
    screen_.syncEnabled = flags_.connected;
    screen_.joystickEnabled = flags_.connected && flags_.configured && !flags_.reloadBusy;
    // Built on motionEnabled, so that has to be assigned first. The trip mode needs all four: the
    // connection, configured axes, the probe link and a known volume.
    screen_.tripModeEnabled = screen_.motionEnabled && flags_.probeLink && flags_.volumeKnown;
    screen_.controlsWhy = TestingGreyedReason(TestingNeeds::Controller, flags_);
    screen_.motionWhy = TestingGreyedReason(TestingNeeds::ConfiguredAxes, flags_);
    screen_.joystickWhy = TestingGreyedReason(TestingNeeds::JoystickDialog, flags_);
    screen_.tripModeWhy = TestingGreyedReason(TestingNeeds::ProbeTripMode, flags_);
}

int TestingPresenter::BoundTripModeIndex() const {
    return screen_.tripModeBound ? static_cast<int>(state_.CurrentTripMode()) : 0;
}

void TestingPresenter::OnTemperatures(const records::TemperatureSensors& sensors) {
    for (std::size_t i = 0; i < screen_.temperatures.size(); ++i) {
        screen_.temperatures[i] = Celsius(sensors.sensors[i].celsius);
    }
}

void TestingPresenter::ReloadStarted() {
    // Set at once, without waiting for a status, so the joystick is disabled from the start of the
    // reload.
    flags_.reloadBusy = true;
    ApplyEnableRules();
}

void TestingPresenter::ProbeSignalClicked(int which, bool checked) {
    if (!flags_.connected || which < 0 || which >= static_cast<int>(kProbeSignal.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(which);
    screen_.probeChecked[index] = checked;
    // Each pair holds the unchecked value first: checking box 0 sends 0x2004 and clearing it sends
    // 0x2000.
    port_.ProbeSignal(kProbeSignal[index][checked ? 1 : 0]);
}

void TestingPresenter::TripModeSelected(int index) {
    if (!screen_.tripModeEnabled || index < 0 || index >= kTripModes) {
        // Not bound (or not usable): the selection is not kept.
        screen_.tripModeIndex = BoundTripModeIndex();
        return;
    }
    screen_.tripModeIndex = index;
    state_.ChangeTripMode(static_cast<TripMode>(index));
}

} // namespace velmora::machine
