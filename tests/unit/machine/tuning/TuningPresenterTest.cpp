/*
 * Drives the tuning view's presenter against a recording port and checks what it sends, what it
 * puts in its screen and what it hands over once, such as a freeze or a message. A shared bench
 * builds the presenter on real state, store and gate objects, and its helpers connect, unlock and
 * deliver a status in the order the presenter relies on: the controller state first, the presenter
 * second. The helpers then clear the recorded calls, so a test compares only the calls its own
 * steps caused. One test feeds scripted servo records through the move analysis, to check which
 * moves become logged runs.
 */
#include "machine/tuning/TuningPresenter.h"

#include "config/ParameterStore.h"
#include "link/MachineStatus.h"
#include "machine/ControllerState.h"
#include "machine/LogFolder.h"
#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/access/AccessGate.h"
#include "machine/stepresponse/MoveAnalysis.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "machine/tuning/UnstoredTuning.h"
#include "support/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;

constexpr std::uint8_t kIdle = 4;
// The bit that marks an axis as active. Without it the other bits of the word light no lamp and
// turn no icon red.
constexpr std::uint16_t kEnabled = 1U << 3;
// Goes into the pendant word of each status the bench helper sends; a status without it leaves the
// emergency stop display as it was.
constexpr std::uint16_t kPendantValid = 0x8000;

// Turns a field into its index in the screen's per-field arrays: texts, enabled flags and reasons.
std::size_t At(TuningField field) {
    return static_cast<std::size_t>(field);
}

// A Tuning view's parts with a frame's order of handling: the controller state takes each
// message before the view does. The read copies hold distinct values per axis.
class TuningBench : public ::testing::Test {
protected:
    // The tens name the field and the units name the axis, so a value found in the wrong place
    // gives itself away: Kvp of Z is 12, Kvi of Y is 21, Sync Err of Z is 1102. The store is
    // filled and the unstored marks attached before SetUp runs, so the presenter starts with both
    // in place.
    TuningBench() {
        folder_.SetPath(dir_.File(QStringLiteral("logs")));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const auto a = static_cast<float>(axis);
            config::AxisTuningParams& t = store_.read.tuning[axis];
            t.fVelKp = 10.0F + a;
            t.fVelKi = 20.0F + a;
            t.fPosKp = 30.0F + a;
            t.fPosKi = 40.0F + a;
            t.fKvff = 50.0F + a;
            t.fKaff = 60.0F + a;
            t.fVelIntegSettleLimit = 70.0F + a;
            t.fVelIntegLimit = 80.0F + a;
            t.uiFollowingErrWindow = 900 + static_cast<std::uint32_t>(axis);
            t.uiLPFFreq = 1000 + static_cast<std::uint32_t>(axis);
            config::AxisDefineParams& d = store_.read.define[axis];
            d.uiSyncErrWindow = 1100 + static_cast<std::uint32_t>(axis);
            d.uiLinearResolution = 10000;
            d.uiRotaryResolution = 4000;
        }
        presenter_.AttachUnstored(&unstored_);
        presenter_.SetUp();
    }

    // Opens the gate without telling the presenter. A test that unlocks after connecting calls
    // AccessGranted as well before it looks at the screen. The assertion inside a helper leaves
    // only the helper, not the test that called it.
    void Unlock() { ASSERT_TRUE(access_.SubmitEngineeringPassword(QStringLiteral("open"))); }
    // Whatever connecting sends is dropped from the record, so the exact call lists compared later
    // start empty.
    void Connect() {
        state_.OnConnected(ReplyBytes{});
        presenter_.OnConnected();
        port_.calls.clear();
    }
    // Delivers one frame with valid pendant data; an axis word left out is 0, which means not
    // active. Calls made in answer to the status are cleared too, so a test that wants to see them
    // has to send its status by hand.
    void Status(std::uint8_t machineState, std::array<std::uint16_t, 3> axes = {}) {
        link::MachineStatus status;
        status.machineState = machineState;
        status.pendantWord = kPendantValid;
        status.axisStatus = axes;
        state_.OnStatus(status, {});
        presenter_.OnStatus(status);
        port_.calls.clear();
    }
    // The fields as the user leaves them after typing into some.
    TuningFieldTexts Typed(std::initializer_list<std::pair<TuningField, const char*>> typed) {
        // Starts from a copy of the texts on the screen, so a field that is not named keeps its
        // shown value and the screen itself stays as it is until Apply is called.
        TuningFieldTexts texts = presenter_.Screen().fields;
        for (const auto& [field, text] : typed) {
            texts[At(field)] = QLatin1String(text);
        }
        return texts;
    }
    const TuningScreen& Screen() const { return presenter_.Screen(); }

    // Members are built in this order and destroyed in reverse. Each one takes references to those
    // above it, so the presenter has to stay last: it refers to the port, state, store, gate,
    // warning and motion.
    velmora::test::TempDir dir_;
    LogFolder folder_;
    CycleFiles files_{folder_};
    velmora::test::RecordingCommandPort port_;
    ControllerState state_{port_};
    config::ParameterStore store_;
    // The first check accepts the one word that Unlock submits; the second refuses whatever it is
    // given.
    AccessGate access_{[](const QString& typed) { return typed == QLatin1String("open"); },
                       [](const QString&) { return false; }};
    velmora::test::RecordingWarningWindow window_;
    EStopWarning warning_{window_};
    AxisMotion motion_{port_, state_, files_};
    UnstoredTuning unstored_;
    TuningPresenter presenter_{port_, state_, store_, access_, warning_, motion_};
};

TEST_F(TuningBench, ApplyWritesTheTuningBlockThenTheDefineBlockThenReadsBothBack) {
    Unlock();
    Connect();
    // Selecting an axis adds nothing to the port's record: the call list compared below starts
    // with the first write.
    ASSERT_TRUE(presenter_.SelectAxis(kAxisY, presenter_.ShownMoveForm()));
    const ApplyOutcome outcome = presenter_.Apply(Typed({{TuningField::Kvp, "1.25"},
                                                         {TuningField::Kpi, "2.5"},
                                                         {TuningField::SyncErr, "77"},
                                                         {TuningField::PosErr, "88"},
                                                         {TuningField::VelLowPass, "99"},
                                                         {TuningField::RotToLin, "123"}}));
    EXPECT_EQ(port_.calls, (Calls{"write tuning", "write define", "read tuning", "read define"}));
    ASSERT_TRUE(port_.writtenTuning && port_.writtenDefine);
    const config::AxisTuningParams& y = (*port_.writtenTuning)[1];
    EXPECT_EQ(y.fVelKp, 1.25F);
    // Kvi was not typed, so the value sent is the one read for Y, 20 + 1.
    EXPECT_EQ(y.fVelKi, 21.0F);
    EXPECT_EQ(y.fPosKi, 2.5F);
    EXPECT_EQ(y.uiFollowingErrWindow, 88U);
    EXPECT_EQ(y.uiLPFFreq, 99U);
    EXPECT_EQ((*port_.writtenDefine)[1].uiSyncErrWindow, 77U);
    // Only the selected axis changes; Rot to Lin is never written anywhere.
    EXPECT_EQ((*port_.writtenTuning)[0].fVelKp, 10.0F);
    EXPECT_EQ((*port_.writtenTuning)[2].fVelKp, 12.0F);
    EXPECT_EQ((*port_.writtenDefine)[1].uiLinearResolution, 10000U);
    EXPECT_EQ((*port_.writtenDefine)[1].uiRotaryResolution, 4000U);
    // The recording port has nothing to read back: the values sent are the read copies, and the
    // user is told that the read-back failed.
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.readBack);
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_EQ(store_.read.tuning, *port_.writtenTuning);
    EXPECT_EQ(store_.read.define, *port_.writtenDefine);
    // The freeze ends although the read-back failed.
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::EndFreeze);
}

TEST_F(TuningBench, TheReadBackBecomesTheReadAndWorkingCopiesAndTheFields) {
    Unlock();
    Connect();
    // The controller is made to hold 5.5 while 6 is typed, so the checks can tell the value read
    // back from the value sent. Both copies and the field must end at 5.5.
    config::AxisTuningSet held = store_.read.tuning;
    held[0].fVelKp = 5.5F;
    port_.tuningSet = held;
    port_.defineSet = store_.read.define;
    const ApplyOutcome outcome = presenter_.Apply(Typed({{TuningField::Kvp, "6"}}));
    EXPECT_TRUE(outcome.written && outcome.readBack);
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_EQ(outcome.done,
              QStringLiteral("Tuning parameters of the X axis written and read back."));
    EXPECT_EQ(store_.read.tuning[0].fVelKp, 5.5F);
    EXPECT_EQ(store_.working.tuning[0].fVelKp, 5.5F);
    EXPECT_EQ(Screen().fields[At(TuningField::Kvp)], QStringLiteral("5.5"));
}

// After the Auto-Tune dialog the fields show what the controller holds; gains the dialog kept are
// marked as not stored, gains it reverted are not.
TEST_F(TuningBench, AfterAutoTuneTheFieldsShowTheControllersGains) {
    // The gate stays locked in this test: reading the gains back after the dialog does not depend
    // on it. Only the tuning block is read, as the exact call list shows.
    Connect();
    config::AxisTuningSet held = store_.read.tuning;
    held[0].fVelKp = 12.5F;
    port_.tuningSet = held;
    presenter_.AutoTuneClosed(false);
    EXPECT_EQ(port_.calls, (Calls{"read tuning"}));
    EXPECT_EQ(store_.read.tuning[0].fVelKp, 12.5F);
    EXPECT_EQ(store_.working.tuning[0].fVelKp, 12.5F);
    EXPECT_EQ(Screen().fields[At(TuningField::Kvp)], QStringLiteral("12.5"));
    EXPECT_FALSE(unstored_.Unstored(kAxisX));

    // A second, different gain proves that the fields are read again on the second closing and not
    // left from the first. The argument alone decides the mark: false leaves X unmarked, true
    // marks it.
    held[0].fVelKp = 22.5F;
    port_.tuningSet = held;
    presenter_.AutoTuneClosed(true);
    EXPECT_EQ(Screen().fields[At(TuningField::Kvp)], QStringLiteral("22.5"));
    EXPECT_TRUE(unstored_.Unstored(kAxisX));
}

// One way for the controller to answer Apply, followed by the outcome expected from it. The
// written flag holds only if both blocks were taken, while the mark needs just one of them.
struct Refusal {
    const char* name;
    // Spelled as the port records its calls, for example "write define".
    std::vector<std::string> refused;
    bool readable; // the controller answers the read-back
    bool written;
    bool readBack;
    bool marked; // the axis shows as not stored: the controller took one of the writes
};

class TuningApplyRefused : public TuningBench, public ::testing::WithParamInterface<Refusal> {};

// Whatever the controller answers, what was sent becomes the read copy first; a failure is never
// reported as success.
TEST_P(TuningApplyRefused, StoresBackAndSaysSo) {
    const Refusal& r = GetParam();
    Unlock();
    Connect();
    port_.refused = r.refused;
    // Copied before Apply, so the controller answers with Kvi at 20 although 3 is sent. The
    // readable cases therefore end at 20, even the one where everything is taken.
    config::AxisTuningSet held = store_.read.tuning;
    if (r.readable) {
        port_.tuningSet = held;
        port_.defineSet = store_.read.define;
    }
    const ApplyOutcome outcome = presenter_.Apply(Typed({{TuningField::Kvi, "3"}}));
    // A refused call is recorded as well, so the list is the same in all cases: a refused write
    // stops neither the other write nor the two reads.
    EXPECT_EQ(port_.calls, (Calls{"write tuning", "write define", "read tuning", "read define"}));
    // Being sent means that the texts passed the checks and the calls were made. It stays true
    // even when both writes are refused.
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.written, r.written);
    EXPECT_EQ(outcome.readBack, r.readBack);
    // The message is empty only when the writes and the read-back both succeeded; one failure is
    // enough to fill it.
    EXPECT_EQ(outcome.message.isEmpty(), r.written && r.readBack);
    // The case that refuses only "read define" comes through here too: the tuning block read back
    // is taken over although the read-back as a whole counts as failed.
    if (r.readable) {
        EXPECT_EQ(store_.read.tuning[0].fVelKi, 20.0F); // what the controller holds
        EXPECT_EQ(Screen().fields[At(TuningField::Kvi)], QStringLiteral("20"));
    } else {
        EXPECT_EQ(store_.read.tuning[0].fVelKi, 3.0F); // stored back as sent
    }
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::EndFreeze);
    EXPECT_EQ(unstored_.Unstored(kAxisX), r.marked);
    EXPECT_EQ(presenter_.StoreMark().isEmpty(), !r.marked);
}

// With one write refused the other block has still reached the controller, so the axis is marked
// as not stored. With both refused nothing has changed there and no mark appears. The lambda turns
// each name into part of the test's name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, TuningApplyRefused,
    ::testing::Values(
        Refusal{"TuningRefused", {"write tuning"}, true, false, true, true},
        Refusal{"DefineRefused", {"write define"}, true, false, true, true},
        Refusal{
            "BothRefusedNoReadBack", {"write tuning", "write define"}, false, false, false, false},
        Refusal{"ReadBackFails", {"read define"}, true, true, false, true},
        Refusal{"AllTaken", {}, true, true, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TuningBench, AFieldThatIsNoNumberSendsNothing) {
    Unlock();
    Connect();
    // Takes whatever connecting left behind, so that the check at the end speaks of Apply alone.
    presenter_.TakeFreeze();
    // The position error window is an unsigned count, so a minus sign makes the text unusable
    // rather than a small value.
    const ApplyOutcome outcome = presenter_.Apply(Typed({{TuningField::PosErr, "-3"}}));
    EXPECT_TRUE(port_.calls.empty());
    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.refusedField, TuningField::PosErr);
    EXPECT_EQ(outcome.message, QStringLiteral("Enter a positive integer."));
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::Unchanged);
}

// A negative gain is a number, but no loop runs with it: Apply names the field and its range and
// sends nothing.
TEST_F(TuningBench, AGainNoLoopCanRunWithSendsNothing) {
    Unlock();
    Connect();
    // Kvi is valid and comes with a bad Kvp. Apply is all or nothing: the good value is not sent
    // on its own, and the field reported is the one that failed.
    const ApplyOutcome outcome =
        presenter_.Apply(Typed({{TuningField::Kvi, "2"}, {TuningField::Kvp, "-40"}}));
    EXPECT_TRUE(port_.calls.empty());
    EXPECT_FALSE(outcome.sent);
    EXPECT_EQ(outcome.refusedField, TuningField::Kvp);
    EXPECT_EQ(outcome.message,
              QStringLiteral("Kvp must be a finite number of 0 or more (not -40)."));
}

// Greying concerns what the user can edit, not what is sent. Apply writes the whole block, so a
// greyed field still goes out with the text it holds.
TEST_F(TuningBench, VelocityModeGreysThePositionLoopFieldsYetApplyWritesThem) {
    Unlock();
    Connect();
    Status(kIdle);
    AxisMoveForm form = presenter_.ShownMoveForm();
    form.controlMode = kVelocityMode;
    presenter_.ControlModeChanged(form);
    // Changing the mode sends exactly one call; Connect and Status have cleared everything before
    // it.
    EXPECT_EQ(port_.calls, Calls{"mode"});
    for (TuningField field : {TuningField::Kpp, TuningField::Kpi, TuningField::PosErr}) {
        EXPECT_FALSE(Screen().fieldEnabled[At(field)]) << At(field);
        EXPECT_FALSE(Screen().fieldWhy[At(field)].isEmpty());
    }
    // Feed-forward stays open in velocity mode, which is why it is kept apart from the position
    // loop in the enabling table below.
    for (TuningField field : {TuningField::Kvp, TuningField::Kvff, TuningField::SyncErr}) {
        EXPECT_TRUE(Screen().fieldEnabled[At(field)]) << At(field);
    }
    port_.calls.clear();
    presenter_.Apply(Typed({{TuningField::Kpp, "31.5"}, {TuningField::PosErr, "901"}}));
    ASSERT_TRUE(port_.writtenTuning);
    EXPECT_EQ((*port_.writtenTuning)[0].fPosKp, 31.5F);
    EXPECT_EQ((*port_.writtenTuning)[0].uiFollowingErrWindow, 901U);
    // Kpi was not typed, so its read value goes out unchanged.
    EXPECT_EQ((*port_.writtenTuning)[0].fPosKi, 40.0F);
}

// The first values set the scene, the last four are what the screen must then allow. The machine
// state counts only in a connected row, since the test sends no status without a link. Position
// loop and feed-forward agree in every row here; only velocity mode, tested above, separates them.
struct Enabling {
    const char* name;
    bool connected;
    bool unlocked;
    std::uint8_t machineState;
    bool motion;
    bool gains;        // Kvp, Kvi, Sync Err, Vel Low Pass, integral limits, Apply
    bool positionLoop; // Kpp, Kpi, Pos Err (Position Mode)
    bool feedForward;  // Kvff, Kaff
};

class TuningEnabling : public TuningBench, public ::testing::WithParamInterface<Enabling> {};

TEST_P(TuningEnabling, FollowsLinkAccessAndMachineState) {
    const Enabling& e = GetParam();
    // The gate opens before the link comes up, the reverse of the order in the test after this
    // table. Both orders have to end with the fields enabled.
    if (e.unlocked) {
        Unlock();
        presenter_.AccessGranted();
    }
    if (e.connected) {
        Connect();
        Status(e.machineState);
    }
    const TuningScreen& s = Screen();
    EXPECT_EQ(s.motionEnabled, e.motion);
    EXPECT_EQ(s.applyEnabled, e.gains);
    for (TuningField f :
         {TuningField::Kvp, TuningField::Kvi, TuningField::SyncErr, TuningField::VelLowPass,
          TuningField::VelIntegSettle, TuningField::VelInteg}) {
        EXPECT_EQ(s.fieldEnabled[At(f)], e.gains) << At(f);
    }
    for (TuningField f : {TuningField::Kpp, TuningField::Kpi, TuningField::PosErr}) {
        EXPECT_EQ(s.fieldEnabled[At(f)], e.positionLoop) << At(f);
    }
    for (TuningField f : {TuningField::Kvff, TuningField::Kaff}) {
        EXPECT_EQ(s.fieldEnabled[At(f)], e.feedForward) << At(f);
    }
    EXPECT_FALSE(s.fieldEnabled[At(TuningField::RotToLin)]);
    // Every greyed control says why.
    for (std::size_t i = 0; i < kTuningFieldCount; ++i) {
        // Compares in both directions: a disabled field must have a reason and an enabled one must
        // have none. The motion and Auto-Tune reasons below follow the same rule.
        EXPECT_EQ(s.fieldWhy[i].isEmpty(), s.fieldEnabled[i]) << i;
    }
    EXPECT_EQ(s.motionWhy.isEmpty(), s.motionEnabled);
    // Auto-Tune writes gains and moves the axis: it needs both.
    EXPECT_EQ(s.autoTuneEnabled, e.gains && e.motion);
    EXPECT_EQ(s.autoTuneWhy.isEmpty(), s.autoTuneEnabled);
}

// Two rows show that the conditions are separate: IdleLocked allows motion without the password,
// and UnconfiguredUnlocked allows the gains and Apply but neither motion nor the position loop and
// feed-forward fields.
INSTANTIATE_TEST_SUITE_P(
    States, TuningEnabling,
    ::testing::Values(Enabling{"Disconnected", false, false, 0, false, false, false, false},
                      Enabling{"DisconnectedUnlocked", false, true, 0, false, false, false, false},
                      Enabling{"IdleLocked", true, false, kIdle, true, false, false, false},
                      Enabling{"IdleUnlocked", true, true, kIdle, true, true, true, true},
                      Enabling{"UnconfiguredUnlocked", true, true, 1, false, true, false, false},
                      Enabling{"AsleepUnlocked", true, true, 6, true, true, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TuningBench, UnlockingLaterEnablesTheFields) {
    Connect();
    Status(kIdle);
    EXPECT_FALSE(Screen().applyEnabled);
    Unlock();
    presenter_.AccessGranted();
    EXPECT_TRUE(Screen().applyEnabled);
    EXPECT_TRUE(Screen().fieldEnabled[At(TuningField::Kpp)]);
}

TEST_F(TuningBench, RotToLinShowsTheRatioOfTheLeadInUseAndZeroWhenItIsNoNumber) {
    records::LeadCalibration leads;
    // X gives 10000 x 5 / 4000 = 12.5 from its two resolutions and its lead. Y has a lead that is
    // not a number, and the field must then read 0 instead of passing that on as text.
    leads.inUse = {5.0F, std::numeric_limits<float>::quiet_NaN(), 2.0F};
    // The presenter's call carries no data, so the state has to hold the new leads before it is
    // made.
    state_.OnLeadCalibration(leads, {});
    presenter_.OnLeadCalibration();
    EXPECT_EQ(Screen().fields[At(TuningField::RotToLin)], QStringLiteral("12.5"));
    EXPECT_EQ(presenter_.Scales(), (PlotScales{10000, 4000, 5.0F}));
    ASSERT_TRUE(presenter_.SelectAxis(kAxisY, presenter_.ShownMoveForm()));
    EXPECT_EQ(Screen().fields[At(TuningField::RotToLin)], QStringLiteral("0"));
}

TEST_F(TuningBench, SelectingAnAxisLoadsItsFieldsAndClearsThePlot) {
    Connect();
    // Empties the pending request, so the one taken after the selection belongs to the selection.
    presenter_.TakePlotCleared();
    AxisMoveForm typed = presenter_.ShownMoveForm();
    typed.position1 = QStringLiteral("12.5");
    // A counter that rises when fields are loaded. The test asks only for a rise, not for an exact
    // step.
    const int loads = Screen().fieldsLoaded;
    ASSERT_TRUE(presenter_.SelectAxis(kAxisZ, typed));
    EXPECT_EQ(Screen().groupCaption, QStringLiteral("Z-Axis"));
    EXPECT_EQ(Screen().fields[At(TuningField::Kvp)], QStringLiteral("12"));
    EXPECT_EQ(Screen().fields[At(TuningField::SyncErr)], QStringLiteral("1102"));
    EXPECT_GT(Screen().fieldsLoaded, loads);
    EXPECT_TRUE(presenter_.TakePlotCleared());
    // What was typed for the axis left behind is kept.
    EXPECT_EQ(motion_.Settings().position[kPosition1][0], 12.5);
    // A typing slip keeps the axis.
    typed = presenter_.ShownMoveForm();
    typed.velocity = QStringLiteral("fast");
    EXPECT_FALSE(presenter_.SelectAxis(kAxisX, typed));
    EXPECT_EQ(presenter_.TakeMessage(), QStringLiteral("Enter a number."));
    EXPECT_EQ(presenter_.Axis(), kAxisZ);
}

// The selected axis's indicators: the first fault by priority, the encoder error with its own
// picture, the limit texts; the axis icons red while an active axis is faulted.
TEST_F(TuningBench, StatusShowsTheSelectedAxisByPriority) {
    using link::MachineStatus;
    // An axis word and the row it must produce. Where two bits compete for one indicator, the
    // expected text is that of the one with priority: 0x0002 alone reads "Moving", but with 0x0004
    // added it reads "Settled". The last row lights a limit lamp without a fault, so its icon
    // stays plain.
    struct Case {
        std::uint16_t word;
        Lamp motion;
        const char* motionText;
        Lamp fault;
        const char* faultText;
        Lamp limit;
        const char* limitText;
        bool axisIconRed;
    };
    const std::array<Case, 9> cases = {{
        {kEnabled | 0x0004 | 0x0002, Lamp::Active, "Settled", Lamp::Off, "", Lamp::Off, "", false},
        {kEnabled | 0x0002, Lamp::Active, "Moving", Lamp::Off, "", Lamp::Off, "", false},
        {kEnabled | 0x0010 | 0x0040, Lamp::Off, "", Lamp::Encoder, "Encoder Error", Lamp::Off, "",
         true},
        {kEnabled | 0x0040 | 0x0020, Lamp::Off, "", Lamp::Fault, "Reverse", Lamp::Off, "", true},
        {kEnabled | 0x0020 | 0x0080, Lamp::Off, "", Lamp::Fault, "Runaway", Lamp::Off, "", true},
        {kEnabled | 0x0200 | 0x0400, Lamp::Off, "", Lamp::Fault, "Following", Lamp::Off, "", true},
        {kEnabled | 0x8000 | 0x4000, Lamp::Off, "", Lamp::Fault, "PWM Disable", Lamp::Off, "",
         true},
        {kEnabled | 0x4000 | 0x1000, Lamp::Off, "", Lamp::Fault, "Limit", Lamp::Limit, "Pos Limit",
         true},
        {kEnabled | 0x0800 | 0x2000, Lamp::Off, "", Lamp::Off, "", Lamp::Limit, "Index", false},
    }};
    Connect();
    for (const Case& c : cases) {
        // Only Y carries bits, so an indicator taken from another axis would show as off. The word
        // is sent again after Y is selected, so the row checked comes from a status handled while
        // Y was on show.
        Status(kIdle, {0, c.word, 0});
        ASSERT_TRUE(presenter_.SelectAxis(kAxisY, presenter_.ShownMoveForm()));
        Status(kIdle, {0, c.word, 0});
        const AxisIndicatorRow& row = Screen().selected;
        EXPECT_EQ(row.motion, c.motion) << c.word;
        EXPECT_EQ(row.motionText, QLatin1String(c.motionText)) << c.word;
        EXPECT_EQ(row.fault, c.fault) << c.word;
        EXPECT_EQ(row.faultText, QLatin1String(c.faultText)) << c.word;
        EXPECT_EQ(row.limit, c.limit) << c.word;
        EXPECT_EQ(row.limitText, QLatin1String(c.limitText)) << c.word;
        EXPECT_EQ(Screen().axisFaulted, (std::array<bool, 3>{false, c.axisIconRed, false}));
    }
    // A fault bit of an axis that is not active does not make its icon red.
    Status(kIdle, {0x0200, 0, 0});
    EXPECT_FALSE(Screen().axisFaulted[0]);
}

TEST_F(TuningBench, AnInactiveAxisGreysItsIndicatorsAndKeepsTheirTexts) {
    Connect();
    // The first status lights all three indicators and sets their texts. The second drops the
    // active bit and the fault and limit bits: the lamps go off, but the texts stay as they were
    // while the axis was active.
    Status(kIdle, {kEnabled | 0x0002 | 0x0200 | 0x0800, 0, 0});
    Status(kIdle, {0x0002, 0, 0});
    const AxisIndicatorRow& row = Screen().selected;
    EXPECT_EQ(row.motion, Lamp::Off);
    EXPECT_EQ(row.fault, Lamp::Off);
    EXPECT_EQ(row.limit, Lamp::Off);
    EXPECT_EQ(row.motionText, QStringLiteral("Moving"));
    EXPECT_EQ(row.faultText, QStringLiteral("Following"));
    EXPECT_EQ(row.limitText, QStringLiteral("Index"));
}

TEST_F(TuningBench, TitleFollowsTheMachineState) {
    EXPECT_EQ(Screen().title, QStringLiteral("Tuning (Disconnected from Machine.) : "));
    Connect();
    EXPECT_EQ(Screen().viewText, QStringLiteral("Connected to Machine."));
    // No status has arrived yet; being connected is enough for the initialization text, which
    // state 2 gives as well.
    EXPECT_EQ(Screen().title, QStringLiteral("Tuning (Machine Found.) : Machine Initialization"));
    // State 9 has no text, so the title ends after its fixed first part. The numbers are out of
    // order so that each status changes the title.
    const std::array<std::pair<std::uint8_t, const char*>, 7> states = {{
        {1, "Machine Unconfigured"},
        {3, "Machine Finding Volume"},
        {4, "Machine Idle"},
        {5, "Machine In Fault"},
        {6, "Machine Asleep"},
        {2, "Machine Initialization"},
        {9, ""},
    }};
    for (const auto& [state, text] : states) {
        Status(state);
        EXPECT_EQ(Screen().title,
                  QStringLiteral("Tuning (Machine Found.) : ") + QLatin1String(text));
    }
    // Only the presenter is told here, so the title has to change through this call and not
    // through the controller state.
    presenter_.OnDisconnected();
    EXPECT_EQ(Screen().viewText, QStringLiteral("Disconnected from Machine."));
    EXPECT_EQ(Screen().title, QStringLiteral("Tuning (Disconnected from Machine.) : "));
}

// Entering state 6 freezes the plot; leaving it for another state keeps the freeze; state 0
// ends it.
TEST_F(TuningBench, MachineStateSixFreezesAndOnlyStateZeroEndsIt) {
    Connect();
    Status(kIdle);
    presenter_.TakeFreeze();
    // Taking the freeze also resets it, so each step reports only its own effect. The second 6 in
    // a row gives no change because the state was not entered anew, whereas the 6 after state 5
    // freezes again.
    const std::array<std::pair<std::uint8_t, PlotFreeze>, 6> steps = {{
        {6, PlotFreeze::Freeze},
        {6, PlotFreeze::Unchanged},
        {kIdle, PlotFreeze::Unchanged},
        {5, PlotFreeze::Unchanged},
        {6, PlotFreeze::Freeze},
        {0, PlotFreeze::EndFreeze},
    }};
    for (const auto& [state, freeze] : steps) {
        Status(state);
        EXPECT_EQ(presenter_.TakeFreeze(), freeze) << int(state);
    }
}

TEST_F(TuningBench, GoAndCycleEndAFreezeUnlessAFieldIsNoNumber) {
    Connect();
    Status(kIdle);
    presenter_.TakeFreeze();
    AxisMoveForm form = presenter_.ShownMoveForm();
    // One unreadable field refuses the whole Go, even though position 2 itself is fine: a message,
    // no call and no change to the freeze.
    form.velocity = QStringLiteral("slow");
    presenter_.Go(kPosition2, form);
    EXPECT_EQ(presenter_.TakeMessage(), QStringLiteral("Enter a number."));
    EXPECT_TRUE(port_.calls.empty());
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::Unchanged);

    form = presenter_.ShownMoveForm();
    form.position2 = QStringLiteral("7");
    presenter_.Go(kPosition2, form);
    // The number is a mask with one bit per axis: 1 for X here, and 4 for Z in the jog below,
    // which is also the value of the cycle flags.
    EXPECT_EQ(port_.calls, Calls{"move 1"});
    EXPECT_EQ(port_.moves.back().target[0], 7.0);
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::EndFreeze);

    ASSERT_TRUE(presenter_.SelectAxis(kAxisZ, presenter_.ShownMoveForm()));
    port_.calls.clear();
    presenter_.Cycle(presenter_.ShownMoveForm());
    EXPECT_EQ(port_.calls, Calls{"jog 4"});
    EXPECT_EQ(motion_.Settings().cycleFlags, 0x04);
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::EndFreeze);
    presenter_.Stop(presenter_.ShownMoveForm());
    // Stop takes the axis out of the cycle flags again.
    EXPECT_EQ(motion_.Settings().cycleFlags, 0);

    // Only a clearing that succeeded ends the freeze; a failed one leaves it.
    presenter_.FaultsCleared(false);
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::Unchanged);
    presenter_.FaultsCleared(true);
    EXPECT_EQ(presenter_.TakeFreeze(), PlotFreeze::EndFreeze);
}

// The servo records a sampler reads, one a read in turn, the last one again once all were read
// (the same stamp, which the sampler drops).
class ScriptedAxis {
public:
    // The script must hold at least one record, because reading falls back on the last one.
    explicit ScriptedAxis(std::vector<records::AxisTuningSample> script)
        : script_(std::move(script)) {}

    // The function returned keeps a pointer to this object, so the object has to outlive the
    // sampler that calls it. The counter is atomic and the script constant, so reads may come from
    // another thread without a lock.
    ServoSampler::ReadSample Read() {
        return [this](int) -> std::optional<records::AxisTuningSample> {
            const std::size_t at = next_.fetch_add(1);
            // With three records the reads give 0, 1, 2, 2, 2 and so on: the counter keeps rising
            // while the index stops at the end.
            return script_[std::min(at, script_.size() - 1)];
        };
    }
    bool AllRead() const { return next_.load() >= script_.size(); }

private:
    const std::vector<records::AxisTuningSample> script_;
    std::atomic<std::size_t> next_{0};
};

// Five records at rest at `from`, then the command travels to `to` over ten records and rests
// there for `restMs`; a record a millisecond.
void AppendMove(std::vector<records::AxisTuningSample>& script, std::int32_t from, std::int32_t to,
                int restMs) {
    using S = records::AxisTuningSample;
    const auto add = [&script](std::int32_t cmd, std::uint16_t flags) {
        S s;
        // Time goes on from the last record of the script, so moves appended one after another
        // keep rising stamps, a millisecond apart. The first record of an empty script is at 1.001
        // s.
        s.timeNs = (script.empty() ? 1'000'000'000 : script.back().timeNs) + 1'000'000;
        s.linPosCmd = cmd;
        s.linPosSrc = cmd;
        // A constant error, which makes the peak following error of the run exactly 3.
        s.linPosErr = 3;
        s.loopFlags = flags;
        script.push_back(s);
    };
    for (int i = 0; i < 5; ++i) {
        add(from, S::kLoopSettled);
    }
    for (int i = 1; i <= 10; ++i) {
        // Multiplies before dividing, so the steps are exact: 0 to 70000 goes 7000, 14000 and so
        // on, and the tenth lands on the target. The product has to fit in 32 bits.
        add(from + (to - from) * i / 10, S::kLoopMoving);
    }
    for (int i = 0; i < restMs; ++i) {
        add(to, S::kLoopSettled);
    }
}

// Only a move the view commanded is measured and becomes a row, with the gains of its axis:
// the travel that follows it (a fault clearing, Find Volume) ends its leg, adds none and clears
// the figures.
TEST_F(TuningBench, OnlyTheMovesTheViewCommandedBecomeRunsWithTheirAxissGains) {
    // The first travel ends at 70000 counts, which is 7 mm at the bench's linear resolution of
    // 10000. The second starts after 105 ms at rest, and its start is what closes the first leg.
    std::vector<records::AxisTuningSample> script;
    AppendMove(script, 0, 70000, 100); // the Go to 7 mm
    AppendMove(script, 70000, 0, 800); // then a move the view did not command
    // Declared before the analysis, so it is destroyed after it, once nothing reads from it any
    // more.
    ScriptedAxis axis(std::move(script));
    MoveAnalysis analysis(axis.Read());
    presenter_.AttachAnalysis(&analysis);
    Connect();
    Status(kIdle);
    AxisMoveForm form = presenter_.ShownMoveForm();
    form.position2 = QStringLiteral("7");
    presenter_.Go(kPosition2, form);
    ASSERT_EQ(port_.calls, Calls{"move 1"});
    // The view's ticks until the sampler stopped, the commanded leg over.
    for (int i = 0; i < 100000 && analysis.Sampler().Running(); ++i) {
        // Each tick lets the presenter take up what has been sampled. The loop gives up after
        // 100000 rounds of at least 200 microseconds, some 20 seconds, so a sampler that never
        // stops fails the test instead of hanging it.
        presenter_.OnFeedbackTick();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The sampler may stop after the loop's last tick, so one more collects what it left.
    presenter_.OnFeedbackTick();
    ASSERT_EQ(presenter_.Runs().Runs().size(), 1U);
    const TuningRun& run = presenter_.Runs().Runs().front();
    EXPECT_EQ(run.axis, kAxisX);
    // The read copies of X, whose axis offset is 0.
    EXPECT_EQ(run.gains, (LoopGains{10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(run.figures.target, 70000);
    EXPECT_EQ(run.figures.end, LegEnd::NextMove);
    EXPECT_EQ(run.figures.peakFollowingError, 3);
    EXPECT_EQ(Screen().stepFigures, StepFigureTexts(run.figures));
    ASSERT_EQ(presenter_.Runs().Traces().size(), 1U);
    EXPECT_EQ(presenter_.Runs().Traces().front().ms.front(), 0.0) << "from the command start";

    // The status showing the axis on the move that the view did not command: the figures of the
    // Go give way to "-" rather than stand for that move.
    Status(kIdle, {kEnabled | 0x0002U, 0, 0});
    // Only the figures on display are withdrawn; the run stays in the log.
    EXPECT_EQ(Screen().stepFigures, StepFigureTexts(std::nullopt));
    EXPECT_EQ(presenter_.Runs().Runs().size(), 1U);

    // The axis faulting outside a commanded move adds nothing either.
    Status(kIdle, {kEnabled | 0x0010U, 0, 0});
    ASSERT_TRUE(Screen().axisFaulted[0]);
    EXPECT_EQ(presenter_.Runs().Runs().size(), 1U);
}

TEST_F(TuningBench, AGainEditKeepsTheFocusForTwoHundredTicks) {
    EXPECT_FALSE(presenter_.Tick());
    presenter_.EditFocusChanged(TuningField::Kvp, true);
    // Ticks 1 to 199 stay quiet and the 200th, after the loop, reports that the time is up. It
    // does so once, until an edit gets the focus again.
    for (int tick = 1; tick < kEditingTicksLimit; ++tick) {
        ASSERT_FALSE(presenter_.Tick()) << tick;
    }
    EXPECT_TRUE(presenter_.Tick());
    // Counting starts again only with the next focus.
    for (int tick = 0; tick < 2 * kEditingTicksLimit; ++tick) {
        ASSERT_FALSE(presenter_.Tick());
    }
    // Leaving the edit stops the count; another edit starts its own.
    presenter_.EditFocusChanged(TuningField::SyncErr, true);
    // Stops one tick short of the limit, so the tick after the focus has left would be the 200th.
    // It must stay quiet.
    for (int tick = 0; tick < kEditingTicksLimit - 1; ++tick) {
        presenter_.Tick();
    }
    presenter_.EditFocusChanged(TuningField::SyncErr, false);
    EXPECT_FALSE(presenter_.Tick());
    // The limits and the low-pass field are not watched.
    presenter_.EditFocusChanged(TuningField::VelLowPass, true);
    for (int tick = 0; tick < 2 * kEditingTicksLimit; ++tick) {
        ASSERT_FALSE(presenter_.Tick());
    }
}

TEST_F(TuningBench, EStopIndicatorsFollowEveryCircuit) {
    Connect();
    // Built by hand because the bench helper has no argument for the chassis circuit.
    link::MachineStatus status;
    status.machineState = kIdle;
    status.pendantWord = kPendantValid;
    status.chassisEStop = 1;
    state_.OnStatus(status, {});
    presenter_.OnStatus(status);
    EXPECT_EQ(presenter_.EStop().Indicator(EStopSource::Chassis).colour, IndicatorColour::Red);
    EXPECT_EQ(presenter_.EStop().Indicator(EStopSource::Pendant).colour, IndicatorColour::Green);
    // Without pendant data the display stays as it was.
    status.pendantWord = 0;
    // The chassis value changes together with the loss of pendant data, so a display that took it
    // over anyway would no longer be red.
    status.chassisEStop = 0;
    presenter_.OnStatus(status);
    EXPECT_EQ(presenter_.EStop().Indicator(EStopSource::Chassis).colour, IndicatorColour::Red);
}

} // namespace
} // namespace velmora::machine
