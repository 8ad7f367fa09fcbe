// The axis motion panel's handlers: what Go, Cycle, Stop, Set and the control-mode drop-down
// send and which cycle flags they leave, the fields' texts, and the defaults of the cycle step.
#include "MotionBench.h"
#include "link/records/ProbeTripBlock.h"

#include <QtEndian>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

namespace velmora::machine::test {
namespace {

using Calls = std::vector<std::string>;
constexpr float kInf = std::numeric_limits<float>::infinity();

class AxisMotionTest : public MotionBench {};

// A move carries every axis's target, velocity, acceleration and jerk whatever its mask,
// +infinity as the jerk of a trapezoidal axis, and the trip block's mode bytes and two floats.
TEST_F(AxisMotionTest, GoSendsTheWholeMoveRecord) {
    struct Case {
        TripMode trip;
        std::array<int, 3> profile;
        std::uint8_t armed;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {TripMode::Ignore, {0, 0, 0}, 0, 0},
        {TripMode::Expected, {1, 0, 1}, 3, 2},
        {TripMode::Unexpected, {0, 1, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        state_.SetTripMode(c.trip);
        FillSettings();
        MoveForm form = motion_.Form();
        for (std::size_t axis = 0; axis < 3; ++axis) {
            form.axes[axis].profile = c.profile[axis];
        }
        motion_.Go(kAxisY, kPosition2, form);
        ASSERT_EQ(TakeCalls(), (Calls{"move 2"}));
        const records::MoveRecord& move = port_.moves.back();
        EXPECT_EQ(move.axisMask, 2);
        EXPECT_EQ(move.target, (std::array<double, 3>{10, 20, 30}));
        EXPECT_EQ(move.velocity, (std::array<float, 3>{5, 6, 7}));
        EXPECT_EQ(move.acceleration, (std::array<float, 3>{50, 60, 70}));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(move.jerk[axis],
                      c.profile[axis] == 1 ? kInf : 500.0F + 100.0F * static_cast<float>(axis))
                << "axis " << axis;
        }
        EXPECT_EQ(move.probeTripArmed, c.armed);
        EXPECT_EQ(move.probeTripMode, c.mode);
        const auto& block = state_.ProbeTripBlock();
        EXPECT_EQ(move.probeLimit, qFromLittleEndian<float>(block.data() + 32));
        EXPECT_EQ(move.probeSettle, qFromLittleEndian<float>(block.data() + 40));
        EXPECT_EQ(move.probeLimit, 0.25F);
        EXPECT_EQ(move.probeSettle, 2.5F);
        EXPECT_EQ(motion_.Settings().lastTarget, (std::array<std::uint8_t, 3>{0, 1, 0}));
    }
    motion_.Go(kAxisY, kPosition1, motion_.Form());
    EXPECT_EQ(port_.moves.back().target, (std::array<double, 3>{1, 2, 3}));
}

// Grouped Go: synchronized is one move with the enabled axes (mask 0 when none), otherwise one
// move per enabled axis, X first.
TEST_F(AxisMotionTest, GroupedGoMovesTheEnabledAxes) {
    struct Case {
        std::array<bool, 3> enable;
        bool synchronized;
        Calls calls;
    };
    const Case cases[] = {
        {{true, false, true}, true, {"move 5"}},
        {{true, true, true}, true, {"move 7"}},
        {{false, false, false}, true, {"move 0"}},
        {{true, false, true}, false, {"move 1", "move 4"}},
        {{false, true, true}, false, {"move 2", "move 4"}},
        {{false, false, false}, false, {}},
    };
    for (const Case& c : cases) {
        Check(c.enable, c.synchronized);
        motion_.Go(kGrouped, kPosition2, motion_.Form());
        EXPECT_EQ(TakeCalls(), c.calls) << "synchronized " << c.synchronized;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(motion_.Settings().lastTarget[axis], c.enable[axis] ? 1 : 0);
        }
        motion_.Go(kGrouped, kPosition1, motion_.Form()); // back to lastTarget 0
        TakeCalls();
    }
}

// The flags Cycle, Stop and Go leave and what they send, from a cycle already running.
TEST_F(AxisMotionTest, CycleStopAndGoFlagRules) {
    using Action = std::function<void(AxisMotion&, const MoveForm&)>;
    struct Case {
        const char* name;
        std::array<bool, 3> enable;
        std::vector<int> cyclesBefore; // Cycle pressed on these panels first
        Action action;
        std::uint8_t flags;
        Calls calls;
    };
    const auto cycle = [](int axis) {
        return [axis](AxisMotion& m, const MoveForm& f) { m.Cycle(axis, f); };
    };
    const auto stop = [](int axis) {
        return [axis](AxisMotion& m, const MoveForm& f) { m.Stop(axis, f); };
    };
    const auto go = [](int axis) {
        return [axis](AxisMotion& m, const MoveForm& f) { m.Go(axis, kPosition1, f); };
    };
    const Case cases[] = {
        {"axis cycle starts with a zero jog", {}, {}, cycle(kAxisX), 0x01, {"jog 1"}},
        {"axis cycle adds to another axis's", {}, {kAxisX}, cycle(kAxisZ), 0x05, {"jog 4"}},
        {"axis cycle already running", {}, {kAxisY}, cycle(kAxisY), 0x02, {}},
        {"axis cycle ends the grouped one", {true}, {kGrouped}, cycle(kAxisY), 0x02, {"jog 2"}},
        {"grouped cycle replaces axis cycles",
         {false, true},
         {kAxisX, kAxisZ},
         cycle(kGrouped),
         0x08,
         {"jog 7"}},
        {"grouped cycle without an enabled axis", {}, {kAxisX}, cycle(kGrouped), 0x01, {}},
        {"grouped cycle already running", {true}, {kGrouped}, cycle(kGrouped), 0x08, {}},
        {"axis stop of an enabled axis ends the grouped cycle",
         {true, true},
         {kGrouped},
         stop(kAxisX),
         0x00,
         {"jog 1"}},
        {"axis stop of an axis not enabled leaves the grouped cycle",
         {false, true, true},
         {kGrouped},
         stop(kAxisX),
         0x08,
         {"jog 1"}},
        {"axis stop ends only its own cycle", {}, {kAxisX, kAxisY}, stop(kAxisY), 0x01, {"jog 2"}},
        {"grouped stop ends every cycle", {true}, {kGrouped}, stop(kGrouped), 0, {"stopall"}},
        {"grouped stop with axis cycles", {}, {kAxisX, kAxisZ}, stop(kGrouped), 0, {"stopall"}},
        {"axis go ends its cycle and the grouped one",
         {true},
         {kGrouped},
         go(kAxisZ),
         0x00,
         {"move 4"}},
        {"axis go leaves another axis's cycle", {}, {kAxisX, kAxisY}, go(kAxisY), 0x01, {"move 2"}},
        {"grouped go ends every cycle", {true}, {kAxisY, kAxisZ}, go(kGrouped), 0, {"move 1"}},
    };
    for (const Case& c : cases) {
        AxisMotion motion(port_, state_, files_);
        MoveForm form = motion.Form();
        form.enable = c.enable;
        for (const int panel : c.cyclesBefore) {
            motion.Cycle(panel, form);
        }
        TakeCalls();
        c.action(motion, form);
        EXPECT_EQ(motion.Settings().cycleFlags, c.flags) << c.name;
        EXPECT_EQ(TakeCalls(), c.calls) << c.name;
        EXPECT_EQ(state_.CycleRunning(), c.flags != 0) << c.name;
    }
}

// Go and Stop tell whether the controller took everything they sent: one refused move of a
// grouped Go is enough to fail it, and a grouped Go with no axis enabled sends nothing taken.
TEST_F(AxisMotionTest, GoAndStopTellWhetherTheControllerTookThem) {
    struct Case {
        const char* name;
        std::array<bool, 3> enable;
        bool synchronized;
        std::vector<std::string> refused;
        int axis;
        bool go; // Go to Position 1, or Stop
        bool taken;
    };
    const Case cases[] = {
        {"axis move taken", {}, false, {}, kAxisY, true, true},
        {"axis move refused", {}, false, {"move 2"}, kAxisY, true, false},
        {"one of three refused", {true, true, true}, false, {"move 2"}, kGrouped, true, false},
        {"three taken", {true, true, true}, false, {}, kGrouped, true, true},
        {"synchronized refused", {true, true, false}, true, {"move 3"}, kGrouped, true, false},
        {"none enabled", {}, false, {}, kGrouped, true, false},
        {"none enabled, synchronized", {}, true, {}, kGrouped, true, false},
        {"axis stop refused", {}, false, {"jog 4"}, kAxisZ, false, false},
        {"axis stop taken", {}, false, {}, kAxisZ, false, true},
        {"stop all refused", {}, false, {"stopall"}, kGrouped, false, false},
        {"stop all taken", {}, false, {}, kGrouped, false, true},
    };
    for (const Case& c : cases) {
        Check(c.enable, c.synchronized);
        port_.refused = c.refused;
        const bool taken = c.go ? motion_.Go(c.axis, kPosition1, motion_.Form())
                                : motion_.Stop(c.axis, motion_.Form());
        EXPECT_EQ(taken, c.taken) << c.name;
    }
}

// Go and Stop take an axis out of the cycle step's moving set; the frame's shutdown stops the
// axes only while a cycle runs.
TEST_F(AxisMotionTest, GoAndStopClearTheMovingAxes) {
    Check({true, true, true});
    motion_.Cycle(kGrouped, motion_.Form());
    Step(0x07);
    ASSERT_EQ(Moving(), 0x07);
    motion_.Stop(kAxisY, motion_.Form());
    EXPECT_EQ(Moving(), 0x05);
    motion_.Go(kAxisX, kPosition1, motion_.Form());
    EXPECT_EQ(Moving(), 0x04);
    Check({false, false, true});
    motion_.Go(kGrouped, kPosition1, motion_.Form());
    EXPECT_EQ(Moving(), 0x00);

    motion_.Cycle(kAxisX, motion_.Form());
    TakeCalls();
    state_.ShutDown();
    EXPECT_EQ(TakeCalls(), (Calls{"stop"}));
}

// A velocity, acceleration, jerk or typed position that is not a number: nothing is sent, the
// settings stay, and "Enter a number." is told once. Stop still stops.
TEST_F(AxisMotionTest, AFieldThatIsNotANumberSendsNothing) {
    FillSettings();
    const MoveSettings before = motion_.Settings();
    // 1e39 is out of a float's range but a fine target.
    const char* bad[] = {"", "  ", "abc", "1.5x", "1,5", "nan", "inf", "--1", "+-1", "1e39"};
    const std::function<QString&(AxisMoveForm&)> fields[] = {
        [](AxisMoveForm& f) -> QString& { return f.velocity; },
        [](AxisMoveForm& f) -> QString& { return f.acceleration; },
        [](AxisMoveForm& f) -> QString& { return f.jerk; },
        [](AxisMoveForm& f) -> QString& { return f.position1; },
        [](AxisMoveForm& f) -> QString& { return f.position2; },
    };
    for (const char* text : bad) {
        const std::size_t fieldCount = std::string_view(text) == "1e39" ? 3 : 5;
        for (std::size_t i = 0; i < fieldCount; ++i) {
            const auto& field = fields[i];
            MoveForm form = motion_.Form();
            field(form.axes[2]) = QLatin1String(text);
            form.axes[0].controlMode = 1;
            form.enable = {true, true, true};
            motion_.Go(kAxisX, kPosition2, form);
            motion_.Go(kGrouped, kPosition2, form);
            motion_.Cycle(kAxisX, form);
            motion_.Cycle(kGrouped, form);
            motion_.SetTarget(kAxisX, kPosition1, form);
            motion_.ControlModeChanged(form);
            EXPECT_EQ(TakeCalls(), Calls{}) << '"' << text << '"';
            EXPECT_EQ(motion_.TakeMessage(), QStringLiteral("Enter a number.")) << text;
            EXPECT_EQ(motion_.TakeMessage(), QString());
            EXPECT_EQ(motion_.Settings().velocity, before.velocity);
            EXPECT_EQ(motion_.Settings().position, before.position);
            EXPECT_EQ(motion_.Settings().controlMode, before.controlMode);
            EXPECT_FALSE(motion_.FormChanged());

            motion_.Stop(kAxisZ, form);
            EXPECT_EQ(TakeCalls(), (Calls{"jog 4"})) << text;
            EXPECT_EQ(motion_.TakeMessage(), QStringLiteral("Enter a number."));
        }
    }
}

// Texts a user may type for a number: blanks around it, a sign, an exponent.
TEST_F(AxisMotionTest, TypedNumbersAreRead) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {{" 2.5 ", 2.5F},  {"+3", 3.0F}, {"-4", -4.0F},
                          {"1e3", 1000.0F}, {".5", 0.5F}, {"7.", 7.0F}};
    for (const Case& c : cases) {
        MoveForm form = motion_.Form();
        form.axes[1].velocity = QLatin1String(c.text);
        form.axes[1].position2 = QLatin1String(c.text);
        motion_.Go(kAxisY, kPosition2, form);
        EXPECT_EQ(TakeCalls(), (Calls{"move 2"})) << c.text;
        EXPECT_EQ(port_.moves.back().velocity[1], c.value) << c.text;
        EXPECT_EQ(port_.moves.back().target[1], double{c.value}) << c.text;
        EXPECT_EQ(motion_.TakeMessage(), QString());
    }
}

// The fields show targets rounded to 4 decimals and numbers to 6 significant digits; a field
// left as shown keeps the stored value, so a target taken by Set is reached exactly.
TEST_F(AxisMotionTest, FieldsShowRoundedValuesAndKeepStoredOnes) {
    link::MachineStatus status;
    status.positionCounts = {12345678, -2000000, 5};
    state_.OnStatus(status, Resolutions{{{1000000, 0}, {1000000, 0}, {1000000, 0}}});
    MoveForm form = motion_.Form();
    form.axes[0].velocity = QStringLiteral("123.456789");
    motion_.SetTarget(kGrouped, kPosition1, form);
    EXPECT_TRUE(motion_.FormChanged());
    EXPECT_FALSE(motion_.FormChanged()) << "taken once";

    const MoveForm shown = motion_.Form();
    EXPECT_EQ(shown.axes[0].position1, QStringLiteral("12.3457"));
    EXPECT_EQ(shown.axes[1].position1, QStringLiteral("-2"));
    EXPECT_EQ(shown.axes[2].position1, QStringLiteral("0"));
    EXPECT_EQ(shown.axes[0].position2, QStringLiteral("0"));
    EXPECT_EQ(shown.axes[0].velocity, QStringLiteral("123.457"));

    motion_.Go(kAxisX, kPosition1, shown);
    EXPECT_EQ(port_.moves.back().target[0], 12.345678);
    EXPECT_EQ(port_.moves.back().target[2], 0.000005);

    MoveForm typed = shown;
    typed.axes[0].position1 = QStringLiteral("12.5");
    motion_.Go(kAxisX, kPosition1, typed);
    EXPECT_EQ(port_.moves.back().target[0], 12.5);
    EXPECT_FALSE(motion_.FormChanged()) << "a typed value is already on screen";

    motion_.SetTarget(kAxisY, kPosition2, motion_.Form());
    EXPECT_EQ(motion_.Settings().position[1], (std::array<double, 3>{0, -2, 0}));
}

// Stop All Axes (toolbar, Esc, the joystick's Stop) ends single and grouped cycles alike with
// one stop of every axis, whatever the fields hold.
TEST_F(AxisMotionTest, StopAllAxesEndsEveryCycle) {
    FillSettings();
    motion_.Cycle(kAxisX, motion_.Form());
    motion_.Cycle(kAxisZ, motion_.Form());
    ASSERT_EQ(Cycles(), 0x05);
    ASSERT_TRUE(state_.CycleRunning());
    TakeCalls();
    motion_.StopAllAxes();
    EXPECT_EQ(TakeCalls(), (Calls{"stopall"}));
    EXPECT_EQ(Cycles(), 0);
    EXPECT_EQ(Moving(), 0);
    EXPECT_FALSE(state_.CycleRunning());

    Check({true, true, true});
    motion_.Cycle(kGrouped, motion_.Form());
    ASSERT_EQ(Cycles(), kGroupedCycleBit);
    TakeCalls();
    motion_.StopAllAxes();
    EXPECT_EQ(TakeCalls(), (Calls{"stopall"}));
    EXPECT_EQ(Cycles(), 0);
}

// The control modes are sent as the controller's values (2 position, 1 velocity) and kept for
// the next connection.
TEST_F(AxisMotionTest, ControlModeChangeSendsAndKeepsTheModes) {
    MoveForm form = motion_.Form();
    form.axes[1].controlMode = kVelocityMode;
    motion_.ControlModeChanged(form);
    EXPECT_EQ(TakeCalls(), (Calls{"mode"}));
    EXPECT_EQ(port_.lastModes, (std::array<std::uint8_t, 3>{2, 1, 2}));

    form.axes[1].controlMode = kPositionMode;
    form.axes[2].controlMode = kVelocityMode;
    ASSERT_TRUE(motion_.ReadForm(form));
    EXPECT_EQ(TakeCalls(), Calls{}) << "only the drop-down's own handler sends";
    state_.OnConnected(ReplyBytes{});
    EXPECT_EQ(port_.lastModes, (std::array<std::uint8_t, 3>{2, 2, 1}));
}

class DefaultsTest : public MotionBench {
protected:
    // Volume data with the software limits of every axis: first shown (G[3]) and second (G[2]).
    void Volume(double first, double second) {
        link::MachineStatus status;
        status.machineFlags = 0x02; // volume known
        state_.OnStatus(status, Resolutions{});
        records::VolumeData volume;
        for (auto& limits : volume.millimetres) {
            limits = {-500.0, 500.0, second, first};
        }
        bool show = false;
        ASSERT_TRUE(state_.OnVolume(volume, Resolutions{}, show));
    }
    void Define(float speed, float accel, float jerk) {
        for (config::AxisDefineParams& d : defines_) {
            d.fTrajSpeedLimit = speed;
            d.fTrajAccDecLimit = accel;
            d.fTrajJerkLimitFast = jerk;
        }
    }
};

// Fields still at 0 take the first defaults: Position 1 the software limit shown first,
// Position 2 the second, and the three trajectory limits.
TEST_F(DefaultsTest, EmptyFieldsTakeTheFirstDefaults) {
    Step(0, 0);
    EXPECT_FALSE(motion_.FormChanged()) << "nothing known yet";
    Volume(-100.25, 200.5);
    Define(150.0F, 2000.0F, 40000.0F);
    Step(0, 0);
    EXPECT_TRUE(motion_.FormChanged());
    const MoveSettings& s = motion_.Settings();
    EXPECT_EQ(s.position[kPosition1], (std::array<double, 3>{-100.25, -100.25, -100.25}));
    EXPECT_EQ(s.position[kPosition2], (std::array<double, 3>{200.5, 200.5, 200.5}));
    EXPECT_EQ(s.velocity, (std::array<float, 3>{150, 150, 150}));
    EXPECT_EQ(s.acceleration, (std::array<float, 3>{2000, 2000, 2000}));
    EXPECT_EQ(s.jerk, (std::array<float, 3>{40000, 40000, 40000}));
    Step(0, 4);
    EXPECT_FALSE(motion_.FormChanged()) << "nothing changed since";
    EXPECT_EQ(TakeCalls(), (Calls{"volume"})) << "the state's own request; defaults send nothing";
}

// After new limits, a field the user changed keeps its value, while one still equal to the
// old default (as "%.*g" shows it: 15 digits for positions, 6 for the others) takes the new one.
// A software limit of 0 is neither taken nor remembered.
TEST_F(DefaultsTest, EditedFieldsKeepTheirValues) {
    Volume(-100.0, 200.0);
    Define(123.4567F, 2000.0F, 40000.0F);
    Step(0);
    ASSERT_TRUE(motion_.FormChanged());

    MoveForm form = motion_.Form();
    ASSERT_EQ(form.axes[0].velocity, QStringLiteral("123.457"));
    form.axes[0].velocity = QStringLiteral("123.4570"); // 123.457: still equal at 6 digits
    form.axes[1].velocity = QStringLiteral("99");       // edited
    form.axes[2].acceleration = QStringLiteral("1999.99");
    form.axes[0].position2 = QStringLiteral("150");
    ASSERT_TRUE(motion_.ReadForm(form));
    ASSERT_NE(motion_.Settings().velocity[0], 123.4567F) << "the text was read";

    Volume(-90.0, 0.0);
    Define(200.0F, 3000.0F, 40000.0F);
    Step(0);
    EXPECT_TRUE(motion_.FormChanged());
    const MoveSettings& s = motion_.Settings();
    EXPECT_EQ(s.velocity, (std::array<float, 3>{200, 99, 200}));
    EXPECT_EQ(s.acceleration, (std::array<float, 3>{3000, 3000, 1999.99F}));
    EXPECT_EQ(s.jerk, (std::array<float, 3>{40000, 40000, 40000}));
    EXPECT_EQ(s.position[kPosition1], (std::array<double, 3>{-90, -90, -90}));
    EXPECT_EQ(s.position[kPosition2], (std::array<double, 3>{150, 200, 200}))
        << "a limit of 0 is not taken";

    Volume(-90.0, 300.0);
    Step(0);
    EXPECT_EQ(motion_.Settings().position[kPosition2], (std::array<double, 3>{150, 300, 300}))
        << "still weighed against 200, the last limit that was not 0";
}

// The form on screen is read before new defaults are weighed: an edit not yet applied stays.
TEST_F(DefaultsTest, TheShownFormIsReadFirst) {
    Define(100.0F, 1000.0F, 10000.0F);
    Step(0);
    MoveForm shown = motion_.Form();
    shown.axes[0].velocity = QStringLiteral("42");
    Define(120.0F, 1000.0F, 10000.0F);
    link::MachineStatus status;
    status.machineState = 4;
    motion_.CycleStep(status, defines_, shown);
    EXPECT_EQ(motion_.Settings().velocity, (std::array<float, 3>{42, 120, 120}));
    EXPECT_TRUE(motion_.FormChanged());

    shown = motion_.Form();
    shown.axes[1].velocity = QStringLiteral("43");
    motion_.CycleStep(status, defines_, shown);
    EXPECT_EQ(motion_.Settings().velocity[1], 120.0F) << "unchanged limits read nothing";
}

} // namespace
} // namespace velmora::machine::test
