// velmora-cli jog, cycle and mode against the simulated controller on machine time the test
// steps: jogs that run their time and stop, jogs held to the joystick's top speed, jogs and
// cycles ended by an e-stop, a fault or Ctrl+C, cycles counted and logged, control modes, and
// the probe trip mode of --trip in force during the motion and back at "Ignore" afterwards.

#include "cli/ExitCodes.h"
#include "link/AxisStatus.h"
#include "machine/LogFolder.h"
#include "machine/testing/CycleFiles.h"
#include "sim/Controller.h"
#include "unit/cli/MotionRig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using test::Outcome;
using test::Rig;

// Reads the status afresh on each call. kHalt is a bit number rather than a mask, hence the shift.
bool Halted(Rig& rig) {
    return (rig.Status().probeInterfaceBits & (1U << sim::probe_bits::kHalt)) != 0;
}

// Runs each command line and compares only its exit code. Rows with the controller absent use
// valid arguments, so they get past the argument checks and end in kExitNoController.
TEST(CliAxisCommands, ExitCodes) {
    struct Case {
        const char* command;
        QStringList args;
        bool connected;
        int code;
    };
    // Some rows leave out a needed option and others give it a bad value: a speed of 0 or
    // infinity, a time of 0, below 0 or of 1e9 s, or one axis named twice as X and x. A lower-case
    // axis name is accepted, and so is a cycle without --count.
    const Case cases[] = {
        // Without --yes nothing moves.
        {"jog", {"--axis", "X", "--velocity", "5", "--for", "1"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--velocity", "5", "--yes"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--for", "1", "--yes"}, true, kExitUsage},
        {"jog", {"--velocity", "5", "--for", "1", "--yes"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--velocity", "0", "--for", "1", "--yes"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--velocity", "inf", "--for", "1", "--yes"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--velocity", "5", "--for", "0", "--yes"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--velocity", "5", "--for", "-1", "--yes"}, true, kExitUsage},
        {"jog", {"--axis", "X", "--velocity", "5", "--for", "1e9", "--yes"}, true, kExitUsage},
        {"jog",
         {"--axis", "X", "--velocity", "5", "--for", "1", "--trip", "ignore", "--yes"},
         true,
         kExitUsage},
        {"jog",
         {"--axis", "X", "--velocity", "5", "--for", "1", "--yes"},
         false,
         kExitNoController},
        {"jog", {"--axis", "x", "--velocity", "-5", "--for", "0.1", "--yes"}, true, kExitOk},
        {"cycle", {"--axis", "X", "--between", "100,110", "--count", "1"}, true, kExitUsage},
        {"cycle", {"--axis", "X", "--count", "1", "--yes"}, true, kExitUsage},
        {"cycle", {"--axis", "X", "--between", "100", "--yes"}, true, kExitUsage},
        {"cycle", {"--axis", "X", "--between", "100,110,120", "--yes"}, true, kExitUsage},
        {"cycle", {"--axis", "X", "--between", "a,110", "--yes"}, true, kExitUsage},
        {"cycle",
         {"--axis", "X", "--between", "100,110", "--count", "0", "--yes"},
         true,
         kExitUsage},
        {"cycle",
         {"--axis", "X", "--between", "100,110", "--count", "1.5", "--yes"},
         true,
         kExitUsage},
        {"cycle", {"--axis", "X", "--between", "100,110", "--yes"}, false, kExitNoController},
        {"mode", {}, true, kExitUsage},
        {"mode", {"--axis", "X"}, true, kExitUsage},
        {"mode", {"--axis", "X", "fast"}, true, kExitUsage},
        {"mode", {"--axis", "X", "velocity", "--axis", "x", "position"}, true, kExitUsage},
        {"mode", {"--axis", "X", "velocity"}, false, kExitNoController},
    };
    // One rig serves all rows. Only the row that expects kExitOk moves it, by about 5 mm/s for 0.1
    // s, or 0.5 mm.
    Rig rig;
    for (const Case& c : cases) {
        const Outcome run = rig.Run(QLatin1String(c.command), c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.command << " " << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
}

// The distance covered shows that the jog kept both its speed and its time: 5 mm/s for 1 s gives 5
// mm, and -4 mm/s for 0.5 s gives -2 mm, so the sign is checked too.
TEST(CliAxisCommands, AJogRunsItsTimeThenStopsTheAxis) {
    struct Case {
        double velocity;
        double seconds;
    };
    for (const Case c : {Case{5.0, 1.0}, Case{-4.0, 0.5}}) {
        Rig rig;
        const double start = rig.PositionMm(0);
        // The same strings go into the command line and into the expected announcement, so the
        // number format cannot make the two differ.
        const QString velocity = QString::number(c.velocity);
        const QString seconds = QString::number(c.seconds);
        const Outcome run =
            rig.Run("jog", {"--axis", "X", "--velocity", velocity, "--for", seconds, "--yes"});
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        // Without SkipEmptyParts the piece after the last line break would count as a third line.
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("The machine will move: the X axis at %1 mm/s for %2 s.")
                                .arg(velocity, seconds));
        EXPECT_TRUE(lines[1].startsWith("The X axis was stopped at ")) << lines[1].toStdString();
        // Gives the axis time to come to rest, so the distance below is final. It would also
        // expose an axis that was still being driven after the command returned.
        rig.Advance(1s);
        EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[0]).moving);
        // The tolerance of 0.25 mm equals 50 ms of travel at 5 mm/s.
        EXPECT_NEAR(rig.PositionMm(0) - start, c.velocity * c.seconds, 0.25);
    }
}

// Each read between the waits takes machine time too: the jog still ends when its time is up.
TEST(CliAxisCommands, AJogLastsItsTimeHoweverLongTheReadsTake) {
    Rig rig;
    // Adds 5 ms of machine time at every wait. A jog that merely added up its own waits would run
    // too long and end beyond 5 mm.
    rig.onWait = [&rig](std::chrono::nanoseconds) { rig.Advance(5ms); };
    const double start = rig.PositionMm(0);
    const Outcome run = rig.Run("jog", {"--axis", "X", "--velocity", "5", "--for", "1", "--yes"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    rig.onWait = nullptr;
    rig.Advance(1s);
    EXPECT_NEAR(rig.PositionMm(0) - start, 5.0, 0.25);
}

TEST(CliAxisCommands, AJogFasterThanTheJoystickIsRefusedBeforeAnythingMoves) {
    Rig rig;
    // Axes are indexed X 0, Y 1, Z 2 throughout these tests.
    const double start = rig.PositionMm(1);
    const Outcome run =
        rig.Run("jog", {"--axis", "Y", "--velocity", "-1e6", "--for", "1", "--yes"});
    EXPECT_EQ(run.code, kExitUsage);
    // Only the words around the limit are compared, so this test does not fix the top speed
    // itself.
    EXPECT_TRUE(run.err.startsWith("the Y axis jogs at ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("mm/s at most (the joystick's top speed"));
    rig.Advance(1s);
    // Compared without a tolerance, because a refused jog must not have moved the axis even
    // briefly.
    EXPECT_DOUBLE_EQ(rig.PositionMm(1), start);
}

// Covers three ways to fail: the controller refuses the start, a fault or e-stop ends the motion
// under way, or Ctrl+C does. The error text is compared whole, so a change of wording in the
// command has to be made here as well.
TEST(CliAxisCommands, AJogOrACycleThatCannotRunItsCourseExitsOneWithTheReason) {
    struct Case {
        const char* name;
        const char* command;
        const char* before; // a control line before the command, or none
        const char* during; // a control line 100 ms into it, or none
        std::optional<std::chrono::nanoseconds> stopAfter; // a Ctrl+C
        const char* reason;
    };
    // The cycle's messages end with "every axis was stopped" when a fault or an e-stop ends it,
    // while the jog's messages for the same events do not. Ctrl+C gives the same text for both.
    const Case cases[] = {
        {"jog refused",
         "jog",
         "estop press chassis",
         nullptr,
         {},
         "the controller refused the jog: an e-stop is activated (pendant inactive, chassis "
         "ACTIVATED, software inactive)\n"},
        {"jog faulted",
         "jog",
         nullptr,
         "fault z following",
         {},
         "the jog ended: the Z axis is faulted (Following); velmora-cli faults clear clears "
         "it\n"},
        {"jog e-stop",
         "jog",
         nullptr,
         "estop press pendant",
         {},
         "the jog ended: an e-stop is activated (pendant ACTIVATED, chassis inactive, software "
         "inactive)\n"},
        {"jog Ctrl+C", "jog", nullptr, nullptr, 100ms,
         "stopped (Ctrl+C or SIGTERM): every axis was stopped\n"},
        {"cycle refused",
         "cycle",
         "fault z stall",
         nullptr,
         {},
         "the controller refused the cycle: the Z axis is faulted (Stall); velmora-cli faults "
         "clear clears it\n"},
        {"cycle faulted",
         "cycle",
         nullptr,
         "fault z following",
         {},
         "the cycle ended: the Z axis is faulted (Following); velmora-cli faults clear clears "
         "it: every axis was stopped\n"},
        {"cycle e-stop",
         "cycle",
         nullptr,
         "estop press software",
         {},
         "the cycle ended: an e-stop is activated (pendant inactive, chassis inactive, software "
         "ACTIVATED): every axis was stopped\n"},
        {"counted cycle Ctrl+C", "cycle", nullptr, nullptr, 100ms,
         "stopped (Ctrl+C or SIGTERM): every axis was stopped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for every case, since an e-stop or a fault set in one would otherwise carry
        // over and refuse the next.
        Rig rig;
        if (c.before != nullptr) {
            rig.Control(c.before);
        }
        bool done = false;
        rig.onWait = [&](std::chrono::nanoseconds since) {
            // The hook runs at each wait, so done keeps the control line from being sent again.
            // The test is >= because a wait need not end at exactly 100 ms.
            if (c.during != nullptr && !done && since >= 100ms) {
                rig.Control(c.during);
                done = true;
            }
        };
        rig.stopAfter = c.stopAfter;
        const double start = rig.PositionMm(2);
        // The jog is meant to last 5 s, and the cycle to make three rounds over 40 mm, so an event
        // at 100 ms falls well inside the motion.
        const QStringList args =
            QLatin1String(c.command) == QLatin1String("jog")
                ? QStringList{"--axis", "Z", "--velocity", "-5", "--for", "5", "--yes"}
                : QStringList{"--axis",    "Z",
                              "--between", QStringLiteral("%1,%2").arg(start).arg(start - 40.0),
                              "--count",   "3",
                              "--yes"};
        const Outcome run = rig.Run(QLatin1String(c.command), args);
        // Ctrl+C counts as a failure here because the jog or the counted cycle had not finished
        // its course; an endless cycle ended the same way exits with kExitOk.
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.err, c.reason);
        // Whatever ended it, the axis stands well short of where it was going.
        rig.Advance(2s);
        EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[2]).moving);
        EXPECT_GT(rig.PositionMm(2), start - 30.0);
    }
}

TEST(CliAxisCommands, ACountedCycleEndsBackAtTheFirstPositionAndLogsItsCycles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logs = dir.filePath("logs");
    Rig rig;
    rig.settingsPath = dir.filePath("settings.ini");
    // The command finds its log folder through this settings file, so the folder has to be stored
    // before the run.
    ASSERT_TRUE(machine::LogFolder(rig.settingsPath).SetPath(logs));
    const double start = rig.PositionMm(0);
    // The first position lies 2 mm from where the axis stands, so ending there shows a return to
    // that position and not merely to the starting point.
    const QString p1 = QString::number(start + 2.0);
    const QString p2 = QString::number(start + 12.0);
    const Outcome run = rig.Run(
        "cycle", {"--axis", "X", "--between", p1 + "," + p2, "--count", "2", "--log", "--yes"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("The machine will move: the X axis between %1 and %2 mm, 2 "
                                      "times.\n"
                                      "Cycles done: 2\n"
                                      "The X axis is back at %1 mm.\n"
                                      "Cycle counts (X, Y, Z): 2, 0, 0\n")
                           .arg(p1, p2));
    // The positions were passed as text with six significant digits, so the axis may stand
    // slightly off start + 2; 0.01 mm leaves room for that.
    EXPECT_NEAR(rig.PositionMm(0), start + 2.0, 0.01);
    rig.Advance(2s);
    EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[0]).moving) << "the cycle ended";

    QFile counts(QDir(logs).filePath(machine::kCycleCountFileName));
    ASSERT_TRUE(counts.open(QIODevice::ReadOnly));
    // The file holds one count per line in the order X, Y, Z, the same figures as the last line
    // printed.
    EXPECT_EQ(QString::fromUtf8(counts.readAll()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"2", "0", "0"}));
    // Part of the log's name varies, so it is looked up by pattern, and one match is enough.
    EXPECT_FALSE(QDir(logs).entryList({"alternating_log_*.txt"}, QDir::Files).isEmpty());
}

TEST(CliAxisCommands, AnEndlessCycleRunsUntilCtrlC) {
    Rig rig;
    // Without --count nothing but this stop ends the cycle. The 8 s leave time for at least the
    // two cycles checked below.
    rig.stopAfter = 8s;
    const double start = rig.PositionMm(1);
    const Outcome run =
        rig.Run("cycle", {"--axis", "Y", "--between",
                          QStringLiteral("%1,%2").arg(start).arg(start + 5.0), "--yes"});
    // Ctrl+C is the ordinary end of an endless cycle, so the exit code is kExitOk, although the
    // notice still goes to the error output.
    EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_EQ(run.err, "stopped (Ctrl+C or SIGTERM): every axis was stopped\n");
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" until stopped."));
    // Takes the number after the prefix. Text that is no number converts to 0, which fails the
    // check as well.
    EXPECT_GE(lines[1].mid(QStringLiteral("Cycles done: ").size()).toInt(), 2)
        << lines[1].toStdString();
    rig.Advance(2s);
    EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[1]).moving);
}

TEST(CliAxisCommands, ModeSendsTheThreeControlModes) {
    struct Case {
        QStringList args;
        const char* refuse; // a control line before the command, or none
        int code;
        QString out;
    };
    // Axes that are not named are reported as position, and the report runs X, Y, Z whatever the
    // order or case of the arguments. In the last row the controller refuses the command, so
    // nothing may be printed to the output.
    const Case cases[] = {
        {{"--axis", "Y", "velocity"},
         nullptr,
         kExitOk,
         "Control modes: X position, Y velocity, Z position.\n"},
        {{"--axis", "z", "velocity", "--axis", "X", "velocity"},
         nullptr,
         kExitOk,
         "Control modes: X velocity, Y position, Z velocity.\n"},
        {{"--axis", "Y", "position"}, "refuse 11/0", kExitFailed, ""},
    };
    for (const Case& c : cases) {
        // Starting afresh keeps a velocity mode set by one row out of the next row's report.
        Rig rig;
        if (c.refuse != nullptr) {
            rig.Control(c.refuse);
        }
        const Outcome run = rig.Run("mode", c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_EQ(run.out, c.out);
    }
}

// With --trip unexpected a probe touch during the jog halts the machine; without it the touch
// is ignored. Either way the trip mode is "Ignore" again once the command has ended: a touch
// while the pendant's joystick moves an axis then halts nothing.
TEST(CliAxisCommands, TheTripModeHoldsDuringTheMotionOnlyAndReturnsToIgnore) {
    struct Case {
        QStringList trip;
        bool halted;
    };
    for (const Case& c : {Case{{}, false}, Case{{"--trip", "unexpected"}, true}}) {
        SCOPED_TRACE(c.trip.join(' ').toStdString());
        Rig rig;
        const double start = rig.PositionMm(0);
        bool touched = false;
        rig.onWait = [&](std::chrono::nanoseconds since) {
            // Touches once, 300 ms into the jog, when the axis has gone about 5 mm/s x 0.3 s = 1.5
            // mm.
            if (!touched && since >= 300ms) {
                rig.Control("probe touch");
                touched = true;
            }
        };
        const Outcome run = rig.Run(
            "jog", QStringList{"--axis", "X", "--velocity", "5", "--for", "1", "--yes"} + c.trip);
        // A halt by the probe does not make the jog fail: both cases exit with kExitOk, and only
        // the halt bit and the distance tell them apart.
        EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
        EXPECT_EQ(Halted(rig), c.halted);
        // Both sides are truth values. A halted jog stops soon after 1.5 mm and stays under 3 mm,
        // while one that ignores the touch goes on to about 5 mm.
        EXPECT_EQ(rig.PositionMm(0) - start < 3.0, c.halted) << rig.PositionMm(0) - start;

        rig.onWait = nullptr;
        // The probe is released first so that the later touch is a new one, and the halt is
        // cleared because a leftover one would look like a trip in the final check.
        rig.Control("probe release");
        ASSERT_EQ(rig.Run("faults", {"clear"}).code, kExitOk);
        ASSERT_FALSE(Halted(rig));
        rig.Control("pendant on");
        rig.Control("joystick mode slow");
        rig.Control("joystick 900 512 512");
        rig.Advance(300ms);
        // The axis has to be moving when the probe is touched, or the absence of a halt would
        // prove nothing.
        ASSERT_TRUE(link::DescribeAxis(rig.Status().axisStatus[0]).moving);
        rig.Control("probe touch");
        // Gives the controller time to react to the touch before the halt bit is read.
        rig.Advance(100ms);
        EXPECT_FALSE(Halted(rig)) << "the trip mode was left in force";
    }
}

} // namespace
} // namespace velmora::cli
