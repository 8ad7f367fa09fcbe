// What the axis test moves tell the status bar: every Go, Cycle, Set and Stop says what became
// of it, and a move that is not sent, or that the controller refuses, says why.
#include "MotionBench.h"
#include "link/records/VolumeData.h"
#include "machine/testing/MoveRefusal.h"

#include <utility>

namespace velmora::machine::test {
namespace {

using Calls = std::vector<std::string>;

constexpr std::uint16_t kEnabledSettled = 0x000D;
constexpr std::uint16_t kFollowingFault = 0x0208 | 0x0001; // enabled, Following, done

struct Outcome {
    QString text;
    bool failed = false;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
    *os << (o.failed ? "failed: " : "done: ") << o.text.toStdString();
}

class MoveOutcomeTest : public MotionBench {
protected:
    MoveOutcomeTest() {
        motion_.SetReporter([this](const QString& text, bool failed) {
            reports_.push_back({text, failed});
        });
        FillSettings();
    }
    // Connected, with one status read: Idle, every axis enabled and settled unless changed.
    void Connect(const std::function<void(link::MachineStatus&)>& change = {}) {
        state_.OnConnected(ReplyBytes{});
        link::MachineStatus status;
        status.machineState = 4;
        status.axisStatus = {kEnabledSettled, kEnabledSettled, kEnabledSettled};
        if (change) {
            change(status);
        }
        state_.OnStatus(status, Resolutions{});
        TakeCalls();
    }
    std::vector<Outcome> TakeReports() { return std::exchange(reports_, {}); }

    std::vector<Outcome> reports_;
};

// Go 2 on Y under each state the last status can show: a known blocker sends nothing; a move
// the controller refuses is explained from the status; a move it takes says where it goes.
TEST_F(MoveOutcomeTest, GoSaysWhyNothingMoved) {
    struct Case {
        const char* name;
        bool linkUp;
        std::function<void(link::MachineStatus&)> status;
        bool controllerRefuses;
        Calls sent;
        Outcome outcome;
    };
    const Case cases[] = {
        {"taken", true, {}, false, {"move 2"}, {"Y: moving to Position 2", false}},
        {"pendant e-stop",
         true,
         [](link::MachineStatus& s) {
             s.pendantEStop = 1;
             s.machineState = 6;
         },
         false,
         {},
         {"Y: not moved: the pendant e-stop is activated", true}},
        {"two e-stops",
         true,
         [](link::MachineStatus& s) {
             s.chassisEStop = 1;
             s.softwareEStop = 1;
         },
         false,
         {},
         {"Y: not moved: the chassis and software e-stops are activated", true}},
        {"another axis in fault",
         true,
         [](link::MachineStatus& s) {
             s.axisStatus[0] = kFollowingFault;
             s.machineState = 5;
         },
         false,
         {},
         {"Y: not moved: X is in fault (Following)", true}},
        {"a released e-stop does not block",
         true,
         [](link::MachineStatus& s) { s.pendantEStop = 2; },
         false,
         {"move 2"},
         {"Y: moving to Position 2", false}},
        {"refused in a state that is not Idle",
         true,
         [](link::MachineStatus& s) { s.machineState = 3; },
         true,
         {"move 2"},
         {"Y: not moved: the machine is \"Finding Volume\"", true}},
        {"refused while Idle",
         true,
         {},
         true,
         {"move 2"},
         {"Y: not moved: the controller refused the move", true}},
        {"no link",
         false,
         {},
         true,
         {"move 2"},
         {"Y: not moved: no controller is connected", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connect(c.status);
        if (!c.linkUp) {
            state_.OnDisconnected();
        }
        port_.refused = c.controllerRefuses ? Calls{"move 2"} : Calls{};
        motion_.Go(kAxisY, kPosition2, motion_.Form());
        EXPECT_EQ(TakeCalls(), c.sent);
        EXPECT_EQ(TakeReports(), (std::vector<Outcome>{c.outcome}));
    }
}

// The grouped panel names the axes that moved or were refused; a field that is not a number
// stops every handler but Stop, and says so.
TEST_F(MoveOutcomeTest, GroupedAndUnsentHandlersSayWhy) {
    Connect();
    Check({true, false, true});
    port_.refused = {"move 4"};
    motion_.Go(kGrouped, kPosition1, motion_.Form());
    EXPECT_EQ(TakeCalls(), (Calls{"move 1", "move 4"}));
    EXPECT_EQ(TakeReports(),
              (std::vector<Outcome>{{"Z: not moved: the controller refused the move", true}}));

    port_.refused.clear();
    Check({false, false, false});
    motion_.Cycle(kGrouped, motion_.Form());
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(TakeReports(),
              (std::vector<Outcome>{{"XYZ-Grouped: cycle not started: no axis is enabled", true}}));

    MoveForm typed = motion_.Form();
    typed.axes[0].velocity = QStringLiteral("fast");
    for (const auto& [act, text] : std::vector<std::pair<std::function<void()>, QString>>{
             {[&] { motion_.Go(kAxisX, kPosition1, typed); },
              "X: not moved: a field is not a number"},
             {[&] { motion_.Cycle(kAxisX, typed); },
              "X: cycle not started: a field is not a number"},
             {[&] { motion_.SetTarget(kAxisX, kPosition2, typed); },
              "X: Position 2 not set: a field is not a number"},
         }) {
        act();
        EXPECT_EQ(TakeCalls(), Calls{}) << text.toStdString();
        EXPECT_EQ(TakeReports(), (std::vector<Outcome>{Outcome{text, true}}));
        EXPECT_EQ(motion_.TakeMessage(), QStringLiteral("Enter a number."));
    }
    motion_.Stop(kAxisX, typed);
    EXPECT_EQ(TakeCalls(), (Calls{"jog 1"}));
    EXPECT_EQ(TakeReports(), (std::vector<Outcome>{{"X: stopped", false}}));
}

// A cycle that an e-stop blocks does not start; one whose start the controller does not take
// does not run on; one the machine leaves by a fault says it ended and why.
TEST_F(MoveOutcomeTest, CycleSaysWhyItDidNotStartOrEnded) {
    Connect([](link::MachineStatus& s) { s.softwareEStop = 1; });
    motion_.Cycle(kAxisZ, motion_.Form());
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(Cycles(), 0);
    EXPECT_EQ(
        TakeReports(),
        (std::vector<Outcome>{{"Z: cycle not started: the software e-stop is activated", true}}));

    Connect();
    port_.refused = {"jog 4"};
    motion_.Cycle(kAxisZ, motion_.Form());
    EXPECT_EQ(TakeCalls(), (Calls{"jog 4"}));
    EXPECT_EQ(Cycles(), 0) << "a cycle whose start was not taken does not run";
    EXPECT_EQ(TakeReports(), (std::vector<Outcome>{
                                 {"Z: cycle not started: the controller refused the move", true}}));

    port_.refused.clear();
    motion_.Cycle(kAxisZ, motion_.Form());
    motion_.Cycle(kAxisZ, motion_.Form());
    EXPECT_EQ(TakeReports(),
              (std::vector<Outcome>{{"Z: cycling between Position 1 and Position 2", false},
                                    {"Z: already cycling", false}}));
    link::MachineStatus fault;
    fault.machineState = 5;
    fault.axisStatus = {kEnabledSettled, kEnabledSettled, kFollowingFault};
    motion_.CycleStep(fault, defines_);
    EXPECT_EQ(Cycles(), 0);
    EXPECT_EQ(TakeReports(),
              (std::vector<Outcome>{{"Cycle ended: Z is in fault (Following)", true}}));
    motion_.CycleStep(fault, defines_);
    EXPECT_EQ(TakeReports(), std::vector<Outcome>{}) << "told once";
}

// A move the controller refuses inside a running cycle ends the cycle and says so.
TEST_F(MoveOutcomeTest, ARefusedCycleMoveEndsTheCycleAndSaysWhy) {
    Connect();
    motion_.Cycle(kAxisX, motion_.Form());
    TakeCalls();
    TakeReports();
    port_.refused = {"move 1"};
    Step(0x01);
    EXPECT_EQ(TakeCalls(), (Calls{"move 1"}));
    EXPECT_EQ(Cycles(), 0);
    EXPECT_EQ(TakeReports(),
              (std::vector<Outcome>{{"X: cycle ended: the controller refused the move", true}}));
}

// With the volume known, a target beyond an axis's travel (its two physical limits) is not
// sent, and the message names the target and the limits; a target on a limit is sent.
TEST_F(MoveOutcomeTest, ATargetBeyondTheTravelIsNotSent) {
    Connect([](link::MachineStatus& s) { s.machineFlags = 0x02; }); // volume known
    records::VolumeData volume;
    volume.millimetres = {
        {{300.0, -1.0, 0.0, 0.0}, {0.0, 199.5, 0.0, 0.0}, {-75.0, 0.0, 0.0, 0.0}}};
    bool show = false;
    ASSERT_TRUE(state_.OnVolume(volume, Resolutions{}, show));
    TakeCalls();

    struct Case {
        std::function<void(MoveForm&)> edit;
        std::function<void(AxisMotion&, const MoveForm&)> act;
        Calls sent;
        Outcome outcome;
    };
    const auto goY2 = [](AxisMotion& m, const MoveForm& f) { m.Go(kAxisY, kPosition2, f); };
    const Case cases[] = {
        {[](MoveForm& f) { f.axes[1].position2 = QStringLiteral("250"); },
         goY2,
         {},
         {"Y: not moved: Position 2 = 250 mm is outside the travel of Y (0 to 199.5 mm)", true}},
        {[](MoveForm& f) { f.axes[1].position2 = QStringLiteral("199.5"); },
         goY2,
         {"move 2"},
         {"Y: moving to Position 2", false}},
        {[](MoveForm& f) { f.axes[2].position1 = QStringLiteral("3"); },
         [](AxisMotion& m, const MoveForm& f) { m.Cycle(kAxisZ, f); },
         {},
         {"Z: cycle not started: Position 1 = 3 mm is outside the travel of Z (-75 to 0 mm)",
          true}},
        {[](MoveForm& f) {
             f.enable = {true, true, false};
             f.axes[0].position1 = QStringLiteral("-2");
         },
         [](AxisMotion& m, const MoveForm& f) { m.Go(kGrouped, kPosition1, f); },
         {},
         {"XYZ-Grouped: not moved: Position 1 = -2 mm is outside the travel of X (-1 to 300 mm)",
          true}},
    };
    for (const Case& c : cases) {
        MoveForm form = motion_.Form();
        c.edit(form);
        c.act(motion_, form);
        EXPECT_EQ(TakeCalls(), c.sent);
        EXPECT_EQ(TakeReports(), (std::vector<Outcome>{c.outcome}));
    }
}

// A Go that comes to rest away from its target (the controller limited it) says where the axis
// stopped; one that arrives says nothing more, and a status before the move began is no arrival.
TEST_F(MoveOutcomeTest, AMoveTheControllerLimitedSaysWhereTheAxisStopped) {
    Connect();
    const auto status = [this](double yMm, bool yDone) {
        link::MachineStatus record;
        record.machineState = 4;
        record.axisStatus = {kEnabledSettled, yDone ? kEnabledSettled : std::uint16_t{0x000A},
                             kEnabledSettled};
        record.positionCounts = {0, static_cast<std::int32_t>(yMm * 1000.0), 0};
        state_.OnStatus(record, Resolutions{{{1000, 0}, {1000, 0}, {1000, 0}}});
        motion_.CycleStep(record, defines_);
    };
    struct Case {
        const char* target;
        double stoppedAt;
        std::vector<Outcome> told;
    };
    const Case cases[] = {
        {"250",
         198.5,
         {{"Y: stopped at 198.500 mm, not at 250 mm: the controller limited the move", true}}},
        {"20", 20.004, {}},
    };
    for (const Case& c : cases) {
        MoveForm form = motion_.Form();
        form.axes[1].position2 = QLatin1String(c.target);
        motion_.Go(kAxisY, kPosition2, form);
        TakeReports();
        status(0.0, true); // the move has not begun
        status(100.0, false);
        EXPECT_EQ(TakeReports(), std::vector<Outcome>{}) << c.target;
        status(c.stoppedAt, true);
        EXPECT_EQ(TakeReports(), c.told) << c.target;
        status(c.stoppedAt, true);
        EXPECT_EQ(TakeReports(), std::vector<Outcome>{}) << "told once";
    }
}

TEST(MoveRefusalTest, AxesAreNamedInOrder) {
    EXPECT_EQ(AxesName(0), QStringLiteral("no axis"));
    EXPECT_EQ(AxesName(0x05), QStringLiteral("X, Z"));
    EXPECT_EQ(AxesName(0x07), QStringLiteral("X, Y, Z"));
}

} // namespace
} // namespace velmora::machine::test
