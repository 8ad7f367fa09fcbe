/*
 * Exercises a Testing view without a window or a real link: records go into the presenter and the
 * tests read back the plain screen data it fills in. Statuses are encoded to bytes and decoded
 * before use, and a shared fixture hands each one to the controller state first, because the
 * presenter reads volume, trip mode and converted positions from that state. A recording port
 * keeps outgoing commands as short strings, which the fixture clears after connecting and after
 * each status, so a test sees just what its own action sent. Many tables run on one fixture, which
 * makes their row order part of the expectation.
 */
#include "machine/testing/TestingPresenter.h"

#include "link/MachineStatus.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/TriggerRecord.h"
#include "machine/ControllerState.h"
#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/testing/ChartHistory.h"
#include "machine/testing/ProbeTripDefaults.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;

constexpr std::uint8_t kIdle = 4;
// Bit 15 of the pendant word marks the pendant data as valid; without it the presenter keeps the
// last valid pendant, joystick and e-stop display.
constexpr std::uint16_t kPendantValid = 0x8000;
// The button bits are active low: a set bit is a released button, so 0xFF in the low byte means
// nothing is pressed.
constexpr std::uint16_t kAllReleased = 0x00FF;
// This bit is inverted with respect to the link: set means the PI-200 is not connected, so an
// all-clear word counts as connected with no signal.
constexpr std::uint16_t kProbeLinkDown = 1U << 5;
// Bit 1 of the machine flags. The joystick mode occupies bits 2 and 3 of the same byte, so this
// flag has to be merged with OR and not assigned.
constexpr std::uint8_t kVolumeKnownFlag = 0x02;

// A status as it arrives: built here, carried through the record's own encoder and decoder.
// By default the machine is idle, the pendant valid with every button released and the
// joystick centred, and the PI-200 connected with no signal set.
struct StatusBuilder {
    link::MachineStatus record;

    StatusBuilder() {
        record.machineState = kIdle;
        record.pendantWord = kPendantValid | kAllReleased;
        // 512 is the centre reading, which the view shows as 0%.
        record.joystickRaw = {512, 512, 512};
    }
    // Tests read the decoded copy, so a field that the encoder or decoder drops or alters shows up
    // as a wrong view and not just as a failing codec test.
    link::MachineStatus Arrived() const {
        std::array<std::uint8_t, link::kMachineStatusSize> bytes{};
        link::EncodeMachineStatus(record, bytes);
        return link::DecodeMachineStatus(bytes);
    }
};

// The parts a Testing view is built from, with a frame's order of handling: the controller
// state takes each message before the view does.
struct Bench {
    // The constructor body runs after all members are initialised, including those declared below,
    // so SetUp works on a complete set of parts.
    Bench() { presenter.SetUp(); }

    void Connect() {
        state.OnConnected(ReplyBytes{});
        presenter.OnConnected();
        // Whatever connecting sent is dropped here, so that later checks on the port start from an
        // empty list.
        port.calls.clear();
    }
    void Disconnect() {
        state.OnDisconnected();
        presenter.OnDisconnected();
    }
    // The record is decoded once and given to both receivers. The state comes first so that the
    // presenter finds it already updated for this status.
    void Status(const StatusBuilder& status) {
        const link::MachineStatus record = status.Arrived();
        state.OnStatus(record, resolutions);
        presenter.OnStatus(record);
        port.calls.clear();
    }
    // Everything but the machine state stays at the builder's defaults. The volume flag is
    // therefore clear, and this call also serves to make a known volume unknown again.
    void Status(std::uint8_t machineState) {
        StatusBuilder status;
        status.record.machineState = machineState;
        Status(status);
    }
    // A status reporting the volume known, followed by the volume reply the frame asked for.
    void VolumeFound(StatusBuilder status) {
        status.record.machineFlags |= kVolumeKnownFlag;
        const link::MachineStatus record = status.Arrived();
        state.OnStatus(record, resolutions);
        bool showDialog = false;
        // The volume reply has to reach the state before the presenter sees the status, or the
        // presenter would judge the trip mode controls with the volume data still outstanding. The
        // dialog answer is an output these tests don't need.
        state.OnVolume(records::VolumeData{}, resolutions, showDialog);
        presenter.OnStatus(record);
        port.calls.clear();
    }
    const TestingScreen& Screen() const { return presenter.Screen(); }

    // Members are initialised in declaration order, so the port, history and window must stay
    // above the objects built from them, and the presenter below all four of its arguments.
    test::RecordingCommandPort port;
    ControllerState state{port};
    ChartHistory history;
    test::RecordingWarningWindow window;
    EStopWarning warning{window};
    TestingPresenter presenter{port, state, history, warning};
    // The first two axes convert at 1000 and 2000 counts per millimetre. The third has a zero
    // resolution, for which the state gives position 0 instead of dividing.
    Resolutions resolutions{{{1000, 0}, {2000, 0}, {0, 0}}};
};

TEST(TestingPresenterTest, SetUpShowsTheDisconnectedViewAndConnectionSwitchesIt) {
    Bench bench;
    // This is a reference to the presenter's own screen, so the checks below see each later change
    // without fetching it again.
    const TestingScreen& screen = bench.Screen();
    EXPECT_EQ(screen.title, QStringLiteral("Testing (Disconnected from Machine )"));
    EXPECT_EQ(screen.windowText, QStringLiteral("Disconnected from Machine"));
    EXPECT_FALSE(screen.connected);
    EXPECT_FALSE(screen.pollingWanted);
    EXPECT_EQ(screen.joystickModeText, QStringLiteral("     NC"));
    EXPECT_EQ(screen.triggerTime, QStringLiteral("(0, 000000000)"));
    EXPECT_EQ(bench.presenter.EStop().Indicator(EStopSource::Pendant).colour,
              IndicatorColour::Neutral);

    bench.Connect();
    EXPECT_TRUE(screen.connected);
    EXPECT_TRUE(screen.pollingWanted);
    EXPECT_EQ(screen.windowText, QStringLiteral("Connected to Machine"));
    // Until the first status the machine is shown initialising.
    EXPECT_EQ(screen.title, QStringLiteral("Testing (Machine Found!) : Machine Initialization"));

    // A status is needed before the PI-200 link counts as known, and this gives the following
    // disconnection something to take back.
    bench.Status(kIdle);
    EXPECT_TRUE(screen.probeLinkKnown);
    bench.Disconnect();
    EXPECT_FALSE(screen.probeLinkKnown);
    EXPECT_FALSE(screen.connected);
    EXPECT_FALSE(screen.pollingWanted);
    EXPECT_EQ(screen.windowText, QStringLiteral("Disconnected from Machine"));
    // The title after losing a link is a different string from the one at set-up: the space before
    // the bracket is gone and an empty state part follows the colon.
    EXPECT_EQ(screen.title, QStringLiteral("Testing (Disconnected from Machine) : "));
    EXPECT_EQ(bench.presenter.EStop().Indicator(EStopSource::Pendant).colour,
              IndicatorColour::Neutral);
}

TEST(TestingPresenterTest, MachineStateSetsTitleAndUnknownStatesLeaveIt) {
    struct Case {
        std::uint8_t state;
        const char* title;
    };
    const Case cases[] = {
        {1, "Testing (Machine Found!) : Machine Unconfigured"},
        {2, "Testing (Machine Found!) : Machine Initialization"},
        {3, "Testing (Machine Found!) : Machine Finding Volume"},
        {4, "Testing (Machine Found!) : Machine Idle"},
        {5, "Testing (Machine Found!) : Machine In Fault"},
        {6, "Testing (Machine Found!) : Machine Asleep"},
        {7, "Testing (Machine Found!) : Machine Asleep"},
        {0, "Testing (Disconnected from Machine) : "},
        {0xFE, "Testing (Disconnected from Machine) : "},
        {4, "Testing (Machine Found!) : Machine Idle"},
    };
    Bench bench;
    bench.Connect();
    // One bench serves all rows, so each title is judged against the one before it. State 0xFE
    // comes after state 0 and expects the same text because an unknown state leaves the title
    // alone; the final 4 shows that a known state replaces it again.
    for (const Case& c : cases) {
        bench.Status(c.state);
        EXPECT_EQ(bench.Screen().title, QString::fromLatin1(c.title)) << int{c.state};
    }
}

// The connected-only menu items follow the link, are greyed by machine state 0 and come back
// when the state leaves 0 (or is 6).
TEST(TestingPresenterTest, ConnectedMenusFollowLinkAndMachineStates) {
    struct Step {
        const char* name;
        int event; // -1 connect, -2 disconnect, otherwise a status with this machine state
        bool menus;
    };
    // The steps run in sequence on one bench. State 9 is unknown, yet the menus stay enabled
    // because the step before had already brought them back, and a second state 0 must not toggle
    // them.
    const Step steps[] = {
        {"connect", -1, true},       {"idle", 4, true},
        {"state 0", 0, false},       {"state 0 again", 0, false},
        {"asleep after 0", 6, true}, {"fault after asleep", 5, true},
        {"state 0", 0, false},       {"finding volume after 0", 3, true},
        {"unknown state", 9, true},  {"disconnect", -2, false},
        {"reconnect", -1, true},     {"disconnect", -2, false},
    };
    Bench bench;
    EXPECT_FALSE(bench.Screen().connectedMenus);
    for (const Step& step : steps) {
        if (step.event == -1) {
            bench.Connect();
        } else if (step.event == -2) {
            bench.Disconnect();
        } else {
            // The negative codes were handled above, so what remains is 0 to 9 and fits the byte.
            bench.Status(static_cast<std::uint8_t>(step.event));
        }
        EXPECT_EQ(bench.Screen().connectedMenus, step.menus) << step.name;
    }
}

TEST(TestingPresenterTest, EnableRulesFollowLinkConfigurationProbeVolumeAndReload) {
    struct Case {
        const char* name;
        bool connect;
        std::uint8_t state; // 0: no status
        bool probeLinkUp;
        bool volumeKnown;
        bool reloading;
        bool motion, sync, joystick, tripMode;
    };
    // Read together, the rows give the rules. Synchronization needs just the link, motion also
    // needs a configured machine, and the joystick further needs that no reload is running. The
    // trip mode needs a configured machine with both probe link and volume: the unconfigured row
    // has both and is still refused, while a reload doesn't block it.
    const Case cases[] = {
        {"disconnected", false, 0, false, false, false, false, false, false, false},
        {"connected, no status yet", true, 0, false, false, false, false, true, false, false},
        {"unconfigured", true, 1, true, true, false, false, true, false, false},
        {"configured", true, kIdle, false, false, false, true, true, true, false},
        {"probe link without volume", true, kIdle, true, false, false, true, true, true, false},
        {"volume without probe link", true, kIdle, false, true, false, true, true, true, false},
        {"probe link and volume", true, kIdle, true, true, false, true, true, true, true},
        {"reloading", true, kIdle, true, true, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        // A fresh bench for each row keeps a volume or a reload from one case out of the next.
        Bench bench;
        if (c.connect) {
            bench.Connect();
        }
        if (c.reloading) {
            bench.presenter.ReloadStarted();
        }
        if (c.state != 0) {
            StatusBuilder status;
            status.record.machineState = c.state;
            // A reload ends with the first status that isn't busy, so the reloading row must
            // report busy or its own status would enable the joystick again.
            status.record.configBusy = c.reloading ? 1 : 0;
            status.record.probeInterfaceBits = c.probeLinkUp ? 0 : kProbeLinkDown;
            if (c.volumeKnown) {
                bench.VolumeFound(status);
            } else {
                bench.Status(status);
            }
        }
        const TestingScreen& screen = bench.Screen();
        EXPECT_EQ(screen.motionEnabled, c.motion) << c.name;
        EXPECT_EQ(screen.syncEnabled, c.sync) << c.name;
        EXPECT_EQ(screen.joystickEnabled, c.joystick) << c.name;
        EXPECT_EQ(screen.tripModeEnabled, c.tripMode) << c.name;
        // A reason text and an enabled control exclude each other: the text is empty exactly when
        // the control can be used.
        EXPECT_EQ(screen.motionWhy.isEmpty(), c.motion) << c.name;
        EXPECT_EQ(screen.joystickWhy.isEmpty(), c.joystick) << c.name;
        EXPECT_EQ(screen.tripModeWhy.isEmpty(), c.tripMode) << c.name;
        // The general reason depends on the link alone, so it is empty in the connected rows even
        // where single controls are disabled.
        EXPECT_EQ(screen.controlsWhy.isEmpty(), c.connect) << c.name;
    }
}

TEST(TestingPresenterTest, ReloadBusyEndsWithTheFirstStatusNotBusy) {
    Bench bench;
    bench.Connect();
    bench.Status(kIdle);
    bench.presenter.ReloadStarted();
    // The joystick is blocked by the call itself, before any status has reported the controller as
    // busy.
    EXPECT_FALSE(bench.Screen().joystickEnabled);
    StatusBuilder busy;
    busy.record.configBusy = 1;
    // A busy status in between must keep the block; it is lifted by the idle status below, whose
    // busy field is clear.
    bench.Status(busy);
    EXPECT_FALSE(bench.Screen().joystickEnabled);
    bench.Status(kIdle);
    EXPECT_TRUE(bench.Screen().joystickEnabled);
    EXPECT_FALSE(bench.presenter.Flags().reloadBusy);
}

// The trip mode changes only through an enabled, bound drop-down; a new mode resets the probe
// trip block and tells the controller, probe triggering sets up the synchronization first.
TEST(TestingPresenterTest, TripModeSelectionSendsItsBlockAndProbeSignal) {
    Bench bench;
    bench.Connect();
    bench.Status(kIdle); // volume not known: the drop-down is neither bound nor usable
    bench.presenter.TripModeSelected(1);
    EXPECT_TRUE(bench.port.calls.empty());
    EXPECT_EQ(bench.Screen().tripModeIndex, 0);
    EXPECT_EQ(bench.state.CurrentTripMode(), TripMode::Ignore);

    bench.VolumeFound(StatusBuilder{});
    ASSERT_TRUE(bench.Screen().tripModeEnabled);
    EXPECT_TRUE(bench.Screen().tripModeBound);

    struct Case {
        int index;
        TripMode mode;
        Calls calls;
    };
    // Selecting the mode already in force sends nothing, as the repeated first row shows. The
    // probe values are those of check box 1: 4096 is sent for cleared and 4098 for checked, so
    // both triggering modes clear that signal and Ignore sets it.
    const Case cases[] = {
        {1, TripMode::Expected, {"limits", "sync", "probe 4096"}},
        {1, TripMode::Expected, {}},
        {2, TripMode::Unexpected, {"limits", "sync", "probe 4096"}},
        {0, TripMode::Ignore, {"limits", "probe 4098"}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, since a selection sends commands and the next comparison is with
        // the whole list.
        bench.port.calls.clear();
        bench.presenter.TripModeSelected(c.index);
        EXPECT_EQ(bench.port.calls, c.calls) << c.index;
        EXPECT_EQ(bench.state.CurrentTripMode(), c.mode) << c.index;
        EXPECT_EQ(bench.Screen().tripModeIndex, c.index);
        // A row that sends nothing has no new block to compare.
        if (!c.calls.empty()) {
            const auto block = ProbeTripBlockFor(c.mode);
            EXPECT_EQ(bench.port.lastTripBlock,
                      std::vector<std::uint8_t>(block.begin(), block.end()))
                << c.index;
        }
    }

    // The volume lost, the drop-down shows its first entry; found again, the mode in force.
    bench.presenter.TripModeSelected(2);
    bench.Status(kIdle);
    EXPECT_FALSE(bench.Screen().tripModeBound);
    EXPECT_EQ(bench.Screen().tripModeIndex, 0);
    bench.VolumeFound(StatusBuilder{});
    // The index is restored from the mode the controller state still holds, with no new selection
    // by the user.
    EXPECT_EQ(bench.Screen().tripModeIndex, 2);
}

TEST(TestingPresenterTest, ProbeCheckBoxesSendTheirControlValues) {
    struct Case {
        int which;
        bool checked;
        const char* call;
    };
    // Checking a box adds its own low bit to the value that clearing sends: 8192 + 4, 4096 + 2 and
    // 2048 + 1 for boxes 0, 1 and 2.
    const Case cases[] = {
        {0, true, "probe 8196"},  {0, false, "probe 8192"}, {1, true, "probe 4098"},
        {1, false, "probe 4096"}, {2, true, "probe 2049"},  {2, false, "probe 2048"},
    };
    Bench bench;
    for (const Case& c : cases) {
        bench.presenter.ProbeSignalClicked(c.which, c.checked);
    }
    bench.presenter.ProbeSignalClicked(3, true);
    EXPECT_TRUE(bench.port.calls.empty()) << "nothing is sent without a controller";
    bench.Connect();
    for (const Case& c : cases) {
        bench.port.calls.clear();
        bench.presenter.ProbeSignalClicked(c.which, c.checked);
        EXPECT_EQ(bench.port.calls, Calls{c.call});
        // The box follows the click at once, without waiting for a status to confirm the signal.
        EXPECT_EQ(bench.Screen().probeChecked[static_cast<std::size_t>(c.which)], c.checked);
    }
}

// Each PI-200 indicator is redrawn when its bit differs from what it last showed; the first
// status draws all six whatever the check boxes were clicked to.
TEST(TestingPresenterTest, ProbeIndicatorsRedrawOnlyChangedBits) {
    struct Case {
        std::uint16_t bits;
        std::array<bool, 6> shown; // PDAMP, PPOFF, STOP, SYNC, HALT, ERROR
    };
    // The display order differs from the bit order: entries 0 to 5 show bits 2, 1, 0, 4, 3 and 5.
    // One bit is set in each row, so a swapped pair would fail.
    const Case cases[] = {
        {1U << 2, {true, false, false, false, false, false}},
        {1U << 1, {false, true, false, false, false, false}},
        {1U << 0, {false, false, true, false, false, false}},
        {1U << 4, {false, false, false, true, false, false}},
        {1U << 3, {false, false, false, false, true, false}},
        {1U << 5, {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.Connect();
        // Boxes 0 and 2 are checked beforehand to prove that the first status overrides them. With
        // bit 1 alone set, for example, both must come back cleared.
        bench.presenter.ProbeSignalClicked(0, true);
        bench.presenter.ProbeSignalClicked(2, true);
        StatusBuilder status;
        status.record.probeInterfaceBits = c.bits;
        bench.Status(status);
        EXPECT_EQ(bench.Screen().probeBits, c.shown) << c.bits;
        EXPECT_EQ(bench.Screen().probeChecked[0], c.shown[0]) << c.bits;
        EXPECT_EQ(bench.Screen().probeChecked[2], c.shown[2]) << c.bits;
        EXPECT_TRUE(bench.Screen().probeLinkKnown);
        EXPECT_EQ(bench.Screen().probeConnected, c.bits != kProbeLinkDown) << c.bits;
    }

    Bench bench;
    bench.Connect();
    // This first status uses up the unconditional drawing, so the next one is compared with bits
    // already shown.
    bench.Status(kIdle);
    bench.presenter.ProbeSignalClicked(1, true);
    bench.Status(kIdle); // PPOFF still clear: the box keeps what the user clicked
    EXPECT_TRUE(bench.Screen().probeChecked[1]);
    EXPECT_FALSE(bench.Screen().probeBits[1]);
}

TEST(TestingPresenterTest, JoystickReadingsShowPercentTruncatedTowardsZero) {
    struct Case {
        std::uint16_t reading;
        const char* text;
    };
    // The rows fit (reading - 512) * 100 / 1024 with the fraction cut off. Reading 1 gives -49.9
    // and shows -49%, where rounding down would give -50%; 511 gives -0.1 and shows 0% without a
    // sign; 523 gives 1.07 and shows 1%.
    const Case cases[] = {
        {0, "X: -50%"}, {1, "X: -49%"},   {511, "X: 0%"},   {513, "X: 0%"},
        {523, "X: 1%"}, {1023, "X: 49%"}, {1024, "X: 50%"},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.Connect();
        StatusBuilder status;
        // Y and Z are held at the two ends of the range, so a mix-up of axes can't pass unnoticed.
        status.record.joystickRaw = {c.reading, 0, 1024};
        bench.Status(status);
        EXPECT_EQ(bench.Screen().joystickText[0], QString::fromLatin1(c.text)) << c.reading;
        EXPECT_EQ(bench.Screen().joystickText[1], QStringLiteral("Y: -50%"));
        EXPECT_EQ(bench.Screen().joystickText[2], QStringLiteral("Z: 50%"));
    }
}

TEST(TestingPresenterTest, PendantButtonBitsClearMeanPressed) {
    struct Case {
        std::uint8_t low;
        std::array<bool, 8> pressed;
    };
    // Bit 0 belongs to the first button. 0xAA is 10101010 in binary, so bits 0, 2, 4 and 6 are
    // clear and entries 0, 2, 4 and 6 are pressed.
    const Case cases[] = {
        {0xFF, {}},
        {0xFE, {true, false, false, false, false, false, false, false}},
        {0x7F, {false, false, false, false, false, false, false, true}},
        {0xAA, {true, false, true, false, true, false, true, false}},
        {0x00, {true, true, true, true, true, true, true, true}},
    };
    Bench bench;
    bench.Connect();
    for (const Case& c : cases) {
        StatusBuilder status;
        status.record.pendantWord = kPendantValid | c.low;
        bench.Status(status);
        EXPECT_EQ(bench.Screen().buttonPressed, c.pressed) << int{c.low};
    }
}

// Without bit 15 the pendant data are not valid: the joystick, the buttons, the e-stop
// indicators and their text lines stay as the last valid record left them.
TEST(TestingPresenterTest, InvalidPendantDataLeavesPendantAndEStopsAsTheyWere) {
    Bench bench;
    bench.Connect();
    StatusBuilder valid;
    valid.record.joystickRaw = {0, 1023, 512};
    valid.record.pendantWord = kPendantValid | 0xFE;
    valid.record.chassisEStop = 1;
    bench.Status(valid);
    // A copy, not a reference: the comparison below needs the screen as it was before the invalid
    // record.
    const TestingScreen shown = bench.Screen();
    const EStopIndicator chassis = bench.presenter.EStop().Indicator(EStopSource::Chassis);
    ASSERT_EQ(chassis.colour, IndicatorColour::Red);
    ASSERT_EQ(chassis.line, QStringLiteral("Chassis E-Stop : ACTIVATED!"));

    StatusBuilder invalid;
    // Every pendant-related field differs from the valid record, so any one that got through would
    // change the view.
    invalid.record.joystickRaw = {1024, 1024, 1024};
    invalid.record.pendantWord = 0x00FF;
    invalid.record.chassisEStop = 2;
    invalid.record.pendantEStop = 1;
    bench.Status(invalid);
    EXPECT_EQ(bench.Screen().joystickText, shown.joystickText);
    EXPECT_EQ(bench.Screen().buttonPressed, shown.buttonPressed);
    EXPECT_EQ(bench.presenter.EStop().Indicator(EStopSource::Chassis).colour, IndicatorColour::Red);
    EXPECT_EQ(bench.presenter.EStop().Indicator(EStopSource::Chassis).line, chassis.line);
    EXPECT_EQ(bench.presenter.EStop().Indicator(EStopSource::Pendant).line,
              QStringLiteral("Pendant E-Stop : INACTIVE"));
    // The window has stayed closed through the chassis activation as well; it is the release that
    // raises it.
    EXPECT_EQ(bench.window.shown, 0);

    // The next valid record shows the release, which raises the warning.
    invalid.record.pendantWord = kPendantValid | kAllReleased;
    // Cleared so that the chassis, still at 2 from above, is the one e-stop whose value changes
    // from the last valid record.
    invalid.record.pendantEStop = 0;
    bench.Status(invalid);
    EXPECT_EQ(bench.presenter.EStop().Indicator(EStopSource::Chassis).colour,
              IndicatorColour::Yellow);
    EXPECT_TRUE(bench.warning.IsShown());
}

TEST(TestingPresenterTest, JoystickModeShowsItsImageAndTextAndThreeChangesNothing) {
    struct Case {
        std::uint8_t mode;
        int image;
        const char* text;
    };
    // Order matters here: mode 3 follows mode 1 and must keep the slow image and text, so it
    // proves nothing if moved to the front.
    const Case cases[] = {
        {1, 1, "Slow Mode"},
        {3, 1, "Slow Mode"},
        {2, 2, "Rapid Mode"},
        {0, 0, "     NC"},
    };
    Bench bench;
    bench.Connect();
    for (const Case& c : cases) {
        StatusBuilder status;
        // The mode sits in bits 2 and 3 of the flags, so mode 2 becomes 8 and mode 3 becomes 12.
        status.record.machineFlags = static_cast<std::uint8_t>(c.mode << 2);
        bench.Status(status);
        EXPECT_EQ(bench.Screen().joystickMode, c.image) << int{c.mode};
        EXPECT_EQ(bench.Screen().joystickModeText, QString::fromLatin1(c.text)) << int{c.mode};
    }
}

TEST(TestingPresenterTest, AxisRowsFollowTheirStatusWords) {
    Bench bench;
    bench.Connect();
    StatusBuilder status;
    // The second axis carries two fault bits, 0x0010 and 0x0200, and the encoder fault is the one
    // shown.
    status.record.axisStatus = {0x0008 | 0x0004, 0x0008 | 0x0010 | 0x0200, 0x0008 | 0x1000};
    bench.Status(status);
    EXPECT_EQ(bench.Screen().axes[0].motionText, QStringLiteral("Settled"));
    EXPECT_EQ(bench.Screen().axes[1].fault, Lamp::Encoder);
    EXPECT_EQ(bench.Screen().axes[2].limitText, QStringLiteral("Pos Limit"));
    // With these bits gone the motion lamp goes off, but the texts stay: the first axis still
    // reads Settled and the second still names its encoder error.
    status.record.axisStatus = {0x0004, 0, 0};
    bench.Status(status);
    EXPECT_EQ(bench.Screen().axes[0].motion, Lamp::Off);
    EXPECT_EQ(bench.Screen().axes[0].motionText, QStringLiteral("Settled"));
    EXPECT_EQ(bench.Screen().axes[1].faultText, QStringLiteral("Encoder Error"));
}

// While there is no status nothing it fed claims a state: the axis rows, the PI-200 signals,
// the joystick mode, readings and buttons are grey and blank after a disconnection, and the
// first status after the reconnection draws them all again, the same values included.
TEST(TestingPresenterTest, IndicatorsFedByTheStatusAreUnknownWhileDisconnected) {
    Bench bench;
    bench.Connect();
    StatusBuilder status;
    status.record.axisStatus = {0x000C, 0x0208, 0x1008}; // settled, Following, Pos Limit
    status.record.machineFlags = 1U << 2;                // slow mode
    status.record.probeInterfaceBits = 0x0007;
    status.record.joystickRaw = {1023, 512, 0};
    status.record.pendantWord = kPendantValid | 0x00FE; // button 1 pressed
    bench.Status(status);
    const TestingScreen& screen = bench.Screen();
    ASSERT_EQ(screen.axes[0].motionText, QStringLiteral("Settled"));
    ASSERT_EQ(screen.joystickModeText, QStringLiteral("Slow Mode"));

    bench.Disconnect();
    for (const AxisIndicatorRow& row : screen.axes) {
        EXPECT_EQ(row, AxisIndicatorRow{});
    }
    EXPECT_EQ(screen.probeBits, (std::array<bool, 6>{}));
    EXPECT_EQ(screen.joystickMode, 0);
    // The mode text is empty after a disconnection, unlike the NC text shown at set-up, and the
    // readings below keep just their axis letters.
    EXPECT_EQ(screen.joystickModeText, QString());
    EXPECT_EQ(screen.joystickText,
              (std::array<QString, 3>{QStringLiteral("X: "), QStringLiteral("Y: "),
                                      QStringLiteral("Z: ")}));
    EXPECT_EQ(screen.buttonPressed, (std::array<bool, 8>{}));

    bench.Connect();
    // The very same status is sent again. If the presenter still compared with the bits from
    // before the disconnection, it would find no change and leave the indicators blank.
    bench.Status(status);
    EXPECT_EQ(screen.axes[0].motionText, QStringLiteral("Settled"));
    EXPECT_EQ(screen.axes[1].fault, Lamp::Fault);
    EXPECT_EQ(screen.probeBits, (std::array<bool, 6>{true, true, true, false, false, false}));
    EXPECT_EQ(screen.joystickModeText, QStringLiteral("Slow Mode"));
    EXPECT_EQ(screen.joystickText[0], QStringLiteral("X: 49%"));
    EXPECT_TRUE(screen.buttonPressed[0]);
}

TEST(TestingPresenterTest, SensorsShowTheLastTriggerWithTheRoutedInputSelection) {
    Bench bench;
    bench.Connect();
    records::TriggerRecord trigger;
    // The time is split at 1,000,000,000 into whole seconds and a remainder padded to nine digits,
    // so 12,000,000,345 shows as 12 and 000000345.
    trigger.time = 12'000'000'345ULL;
    trigger.sourceMask = 1U << 0 | 1U << 9;
    trigger.position = {100, -200, 300};
    StatusBuilder status;
    records::EncodeTriggerRecord(trigger, status.record.lastTrigger);
    // This count is above 2,147,483,647, so it would show as negative if it passed through a
    // signed 32-bit number.
    status.record.triggerCount = 3000000000U;
    bench.Status(status);
    const TestingScreen& screen = bench.Screen();
    EXPECT_EQ(screen.triggerCount, QStringLiteral("3000000000"));
    EXPECT_EQ(screen.triggerSource, QStringLiteral("XLINENC_IND "));
    EXPECT_EQ(screen.triggerPosition, QStringLiteral("(100, -200, 300)"));
    EXPECT_EQ(screen.triggerTime, QStringLiteral("(12, 000000345)"));

    records::SyncSettings sync;
    // With no input selected for channel 1, just one name appears for the two source bits.
    // Selecting an input adds its name in front, although the trigger's mask is unchanged.
    sync.channel1Input = 1U << 3;
    bench.presenter.OnSyncSettings(sync);
    bench.Status(status);
    EXPECT_EQ(screen.triggerSource, QStringLiteral("CAM2_IN2 XLINENC_IND "));
}

// Each status stores one sample per chart at the present counter, positions in millimetres as
// the controller state converted them, then advances the counter.
TEST(TestingPresenterTest, StatusFeedsTheChartsAndAdvancesTheCounter) {
    Bench bench;
    bench.Connect();
    EXPECT_FALSE(bench.presenter.ChartsChanged());
    StatusBuilder status;
    status.record.positionCounts = {2500, 1000, 7};
    status.record.velocity = {1.5F, 0, 0};
    status.record.motorCurrent = {0, 0, 0.25F};
    status.record.temperature = 31.0F;
    // The samples land at x = 0 to 40. The 41st pushes out the oldest, so the position chart has
    // scrolled and now starts at x = 1.
    for (int n = 0; n < 41; ++n) {
        bench.Status(status);
    }
    EXPECT_TRUE(bench.presenter.ChartsChanged());
    // Asking for the change also clears it, so a second question without a new status is answered
    // with no.
    EXPECT_FALSE(bench.presenter.ChartsChanged());
    EXPECT_EQ(bench.history.Counter(), 41U);
    EXPECT_TRUE(bench.history.Scrolled(ChartHistory::kPosition));
    EXPECT_EQ(bench.history.Xs(ChartHistory::kPosition).front(), 1.0);
    // Counts become millimetres by the bench's resolutions: 2500 / 1000 is 2.5 and 1000 / 2000 is
    // 0.5. These values are exact in binary, which is why plain equality is enough.
    EXPECT_EQ(bench.history.Ys(ChartHistory::kPosition, 0).back(), 2.5);
    EXPECT_EQ(bench.history.Ys(ChartHistory::kPosition, 1).back(), 0.5);
    EXPECT_EQ(bench.history.Ys(ChartHistory::kPosition, 2).back(), 0.0);
    EXPECT_EQ(bench.history.Ys(ChartHistory::kVelocity, 0).back(), 1.5);
    EXPECT_EQ(bench.history.Ys(ChartHistory::kCurrent, 2).back(), 0.25);
    // The temperature is the fourth series of the current chart, after the three motor currents.
    EXPECT_EQ(bench.history.Ys(ChartHistory::kCurrent, 3).back(), 31.0);

    // A new view on the same history carries on counting, after a gap for the time no view
    // read the status: the charts draw no line across it.
    TestingPresenter next{bench.port, bench.state, bench.history, bench.warning};
    next.SetUp();
    next.OnConnected();
    // The controller state isn't fed this time, so the position comes from what it kept from the
    // last status on the bench.
    next.OnStatus(status.Arrived());
    // The gap takes x = 41 and the new sample x = 42, which moves the counter from 41 to 43.
    EXPECT_EQ(bench.history.Counter(), 43U);
    const auto xs = bench.history.Xs(ChartHistory::kPosition);
    EXPECT_EQ(xs.back(), 42.0);
    const auto ys = bench.history.Ys(ChartHistory::kPosition, 0);
    // The gap is stored as NaN, which is unequal even to itself and so needs isnan instead of a
    // comparison.
    EXPECT_TRUE(std::isnan(ys[ys.size() - 2]));
    EXPECT_EQ(ys.back(), 2.5);
}

TEST(TestingPresenterTest, ThermometersShowTheFirstFourWithThreeDecimals) {
    Bench bench;
    records::TemperatureSensors sensors;
    // Five readings for four thermometers: the 99.0 must not appear. 1234.5678 checks rounding in
    // the third decimal, and the others check that zeros are filled in.
    const float values[] = {21.5F, 1234.5678F, -3.25F, 0.0F, 99.0F};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        sensors.sensors[i].celsius = values[i];
    }
    bench.presenter.OnTemperatures(sensors);
    EXPECT_EQ(bench.Screen().temperatures,
              (std::array<QString, 4>{QStringLiteral("21.500"), QStringLiteral("1234.568"),
                                      QStringLiteral("-3.250"), QStringLiteral("0.000")}));
}

} // namespace
} // namespace velmora::machine
