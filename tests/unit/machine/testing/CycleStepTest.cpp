// The cycle step the frame runs for every status record: when cycling axes move to their other
// target, which axes it stops, when cycling ends, and what grouped cycles count and log.
#include "MotionBench.h"

namespace velmora::machine::test {
namespace {

using Calls = std::vector<std::string>;
using Targets = std::array<double, 3>;

const Targets kP1{1, 2, 3};
const Targets kP2{10, 20, 30};

class CycleStepTest : public MotionBench {
protected:
    void SetUp() override { FillSettings(); }
    // The targets of the moves sent since the last call.
    std::vector<Targets> TakeTargets() {
        std::vector<Targets> targets;
        for (const records::MoveRecord& move : port_.moves) {
            targets.push_back(move.target);
        }
        port_.moves.clear();
        return targets;
    }
};

// An axis's own cycle begins with Position 2 and goes to the other target each time the axis
// reports motion done, not before.
TEST_F(CycleStepTest, AnAxisCycleAlternatesOnMotionDone) {
    motion_.Cycle(kAxisY, motion_.Form());
    EXPECT_EQ(TakeCalls(), (Calls{"jog 2"}));
    Step(0x05);
    EXPECT_EQ(TakeCalls(), Calls{}) << "Y still moving";
    Step(0x02);
    Step(0x02);
    Step(0x07);
    EXPECT_EQ(TakeCalls(), (Calls{"move 2", "move 2", "move 2"}));
    EXPECT_EQ(TakeTargets(), (std::vector<Targets>{kP2, kP1, kP2}));
    EXPECT_EQ(Moving(), 0x02);
    EXPECT_EQ(Cycles(), 0x02);
}

// Cycling goes on only in Initialization (2) and Idle (4); any other state ends it without a
// command.
TEST_F(CycleStepTest, OtherMachineStatesEndCyclingSilently) {
    for (std::uint8_t state = 0; state <= 7; ++state) {
        motion_.Cycle(kAxisX, motion_.Form());
        Step(0x01);
        TakeCalls();
        Step(0x01, state);
        const bool goesOn = state == 2 || state == 4;
        EXPECT_EQ(TakeCalls(), goesOn ? Calls{"move 1"} : Calls{}) << int{state};
        EXPECT_EQ(Cycles(), goesOn ? 0x01 : 0x00) << int{state};
        EXPECT_EQ(Moving(), goesOn ? 0x01 : 0x00) << int{state};
        EXPECT_EQ(state_.CycleRunning(), goesOn) << int{state};
        motion_.Stop(kGrouped, motion_.Form());
    }
    motion_.Cycle(kAxisX, motion_.Form());
    Step(0x01);
    TakeCalls();
    motion_.LinkLost();
    Step(0x01);
    EXPECT_EQ(TakeCalls(), Calls{});
    EXPECT_EQ(Cycles(), 0);
    EXPECT_FALSE(state_.CycleRunning());
}

// A synchronized grouped cycle waits for every enabled axis to report done, then moves them all
// with one command to the other target of the last enabled axis.
TEST_F(CycleStepTest, ASynchronizedGroupMovesTogether) {
    Check({true, false, true}, true);
    motion_.Go(kAxisX, kPosition2, motion_.Form()); // X last went to 2, Z to 1
    motion_.Cycle(kGrouped, motion_.Form());
    TakeCalls();
    TakeTargets();
    Step(0x01);
    Step(0x06);
    EXPECT_EQ(TakeCalls(), Calls{}) << "one of X and Z still moving";
    Step(0x05);
    EXPECT_EQ(TakeCalls(), (Calls{"move 5"}));
    EXPECT_EQ(TakeTargets(), (std::vector<Targets>{kP2})) << "Z's other target";
    Step(0x07);
    EXPECT_EQ(TakeCalls(), (Calls{"move 5"}));
    EXPECT_EQ(TakeTargets(), (std::vector<Targets>{kP1}));
    EXPECT_EQ(Moving(), 0x05);
}

// Not synchronized, each enabled axis moves on its own when it is done, X first.
TEST_F(CycleStepTest, AGroupNotSynchronizedMovesEachAxisWhenDone) {
    Check({true, true, false});
    motion_.Cycle(kGrouped, motion_.Form());
    TakeCalls();
    Step(0x07);
    Step(0x02);
    Step(0x04);
    EXPECT_EQ(TakeCalls(), (Calls{"move 1", "move 2", "move 2"}));
    EXPECT_EQ(TakeTargets(), (std::vector<Targets>{kP2, kP2, kP1}));
    EXPECT_EQ(Moving(), 0x03);
}

// An axis the grouped cycle leaves (its Enable box cleared while cycling) is stopped at the next
// status; all three at once with one stop-all.
TEST_F(CycleStepTest, AxesLeftByTheCycleAreStopped) {
    struct Case {
        std::array<bool, 3> before;
        std::array<bool, 3> after;
        Calls stops;
        std::uint8_t moving;
    };
    const Case cases[] = {
        {{true, true, false}, {true, false, false}, {"jog 2"}, 0x01},
        {{true, true, true}, {false, true, false}, {"jog 5"}, 0x02},
        {{true, true, true}, {false, false, false}, {"stopall"}, 0x00},
    };
    for (const Case& c : cases) {
        Check(c.before);
        motion_.Cycle(kGrouped, motion_.Form());
        Step(0x07);
        TakeCalls();
        Check(c.after);
        Step(0x00);
        EXPECT_EQ(TakeCalls(), c.stops);
        EXPECT_EQ(Moving(), c.moving);
        EXPECT_EQ(Cycles(), kGroupedCycleBit) << "the grouped cycle itself goes on";
        Step(0x00);
        EXPECT_EQ(TakeCalls(), Calls{}) << "stopped once";
        motion_.Stop(kGrouped, motion_.Form());
        TakeCalls();
    }
}

// A move the controller refuses ends all cycling; the axes the cycle was moving that are not
// done are stopped, and no further axis is sent off.
TEST_F(CycleStepTest, AFailedMoveEndsAllCycling) {
    struct Case {
        const char* name;
        std::vector<int> cycles;
        std::array<bool, 3> enable;
        bool synchronized;
        std::string refused;
        std::uint8_t done;
        Calls calls;
    };
    const Case cases[] = {
        {"grouped", {kGrouped}, {true, true, true}, false, "move 1", 0x05, {"move 1", "jog 2"}},
        {"synchronized", {kGrouped}, {true, true, true}, true, "move 7", 0x07, {"move 7"}},
        {"axis cycles", {kAxisX, kAxisY}, {}, false, "move 1", 0x01, {"move 1", "jog 2"}},
        {"axis cycles, all done",
         {kAxisX, kAxisY, kAxisZ},
         {},
         false,
         "move 2",
         0x07,
         {"move 1", "move 2"}},
    };
    for (const Case& c : cases) {
        Check(c.enable, c.synchronized);
        for (const int panel : c.cycles) {
            motion_.Cycle(panel, motion_.Form());
        }
        Step(0x07);
        TakeCalls();
        port_.refused = {c.refused};
        Step(c.done);
        EXPECT_EQ(TakeCalls(), c.calls) << c.name;
        EXPECT_EQ(Cycles(), 0) << c.name;
        EXPECT_EQ(Moving(), 0) << c.name;
        EXPECT_FALSE(state_.CycleRunning()) << c.name;
        Step(0x07);
        EXPECT_EQ(TakeCalls(), Calls{}) << c.name;
        port_.refused.clear();
    }
}

// Counts advance only on moves to Position 2 of a grouped-only cycle with Log Cycle Count
// checked; each such step appends one log entry. Axis cycles never count or log.
TEST_F(CycleStepTest, GroupedCyclesCountMovesToPosition2) {
    struct Case {
        const char* name;
        int panel;
        std::array<bool, 3> enable;
        bool synchronized;
        bool logCycleCount;
        QByteArray counters;
        QByteArray log;
        QString label;
    };
    const QByteArray entry1 =
        "05:06:07\t     1,      1,      0\t(1.0000000, 2.0000000, 3.0000000)\t"
        "(10.0000000, 20.0000000, 30.0000000)\t5.00 6.00 7.00\t50.00 60.00 70.00\t"
        "500.00 600.00 700.00\t\n";
    const QByteArray entry2 =
        "05:06:07\t     2,      2,      0\t(1.0000000, 2.0000000, 3.0000000)\t"
        "(10.0000000, 20.0000000, 30.0000000)\t5.00 6.00 7.00\t50.00 60.00 70.00\t"
        "500.00 600.00 700.00\t\n";
    const QByteArray firstAxisOnly =
        "05:06:07\t     1,      0,      0\t(1.0000000, 2.0000000, 3.0000000)\t"
        "(10.0000000, 20.0000000, 30.0000000)\t5.00 6.00 7.00\t50.00 60.00 70.00\t"
        "500.00 600.00 700.00\t\n"
        "05:06:07\t     2,      1,      0\t(1.0000000, 2.0000000, 3.0000000)\t"
        "(10.0000000, 20.0000000, 30.0000000)\t5.00 6.00 7.00\t50.00 60.00 70.00\t"
        "500.00 600.00 700.00\t\n";
    const Case cases[] = {
        {"synchronized",
         kGrouped,
         {true, true, false},
         true,
         true,
         "2\n2\n0\n",
         entry1 + entry2,
         "2, 2, 0"},
        // Each axis counts its own moves; the one entry of a step is written at its first count.
        {"not synchronized",
         kGrouped,
         {true, true, false},
         false,
         true,
         "2\n2\n0\n",
         firstAxisOnly,
         "2, 2, 0"},
        {"not logged",
         kGrouped,
         {true, true, false},
         true,
         false,
         "<missing>",
         "<missing>",
         "0, 0, 0"},
        {"axis cycle",
         kAxisX,
         {true, true, false},
         true,
         true,
         "<missing>",
         "<missing>",
         "0, 0, 0"},
    };
    const QString logName = QStringLiteral("alternating_log_2026_03_04.txt");
    for (const Case& c : cases) {
        AxisMotion motion(port_, state_, files_);
        MoveForm form = motion_.Form();
        form.enable = c.enable;
        form.synchronized = c.synchronized;
        form.logCycleCount = c.logCycleCount;
        motion.Cycle(c.panel, form);
        link::MachineStatus status;
        status.machineState = 4;
        status.axisStatus = {1, 1, 1};
        for (int step = 0; step < 4; ++step) { // Position 2, 1, 2, 1
            motion.CycleStep(status, defines_);
        }
        EXPECT_EQ(FileBytes(kCycleCountFileName), c.counters) << c.name;
        EXPECT_EQ(FileBytes(logName), c.log) << c.name;
        EXPECT_EQ(motion.CounterText(), c.label) << c.name;
        QFile::remove(LogPath(kCycleCountFileName));
        QFile::remove(LogPath(logName));
    }
    EXPECT_EQ(files_.TakeFailure(), QString());
}

// The counts go on from what the counter file holds (a count written negative by "%d" reads
// back as the unsigned count and wraps past 2^32 - 1), and clearing writes zeros.
TEST_F(CycleStepTest, CountsGoOnFromTheCounterFile) {
    motion_.LoadCounters();
    EXPECT_EQ(motion_.CounterText(), QStringLiteral("0, 0, 0"));
    EXPECT_EQ(FileBytes(kCycleCountFileName), QByteArray("0\n0\n0\n")) << "created by the read";
    {
        QFile file(LogPath(kCycleCountFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("40\n7\n-1\n");
    }
    motion_.LoadCounters();
    EXPECT_EQ(motion_.CounterText(), QStringLiteral("40, 7, 4294967295"));

    Check({true, false, true}, true, true);
    motion_.Cycle(kGrouped, motion_.Form());
    Step(0x07);
    EXPECT_EQ(FileBytes(kCycleCountFileName), QByteArray("41\n7\n0\n"));
    EXPECT_EQ(motion_.CounterText(), QStringLiteral("41, 7, 0"));

    EXPECT_TRUE(motion_.ClearCounters());
    EXPECT_EQ(motion_.CounterText(), QStringLiteral("0, 0, 0"));
    EXPECT_EQ(FileBytes(kCycleCountFileName), QByteArray("0\n0\n0\n"));
}

// Files that cannot be written do not stop the cycle; the failure is told once.
TEST_F(CycleStepTest, AnUnwritableLogFolderIsReportedOnceAndCyclingGoesOn) {
    QFile blocker(dir_.File(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(folder_.SetPath(dir_.File(QStringLiteral("blocked/logs"))));
    Check({true, false, false}, true, true);
    motion_.Cycle(kGrouped, motion_.Form());
    for (int step = 0; step < 4; ++step) {
        Step(0x07);
    }
    EXPECT_EQ(TakeCalls(), (Calls{"jog 7", "move 1", "move 1", "move 1", "move 1"}));
    const QString failure = files_.TakeFailure();
    EXPECT_TRUE(failure.contains(QStringLiteral("blocked/logs"))) << failure.toStdString();
    EXPECT_EQ(files_.TakeFailure(), QString());
}

} // namespace
} // namespace velmora::machine::test
