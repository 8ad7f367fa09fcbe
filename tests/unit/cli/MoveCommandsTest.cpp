// velmora-cli faults, move and stop against the simulated controller on machine time the test
// steps: the faults and e-stops shown, a clearing refused while an e-stop is activated, moves
// that settle, moves refused, faulted, stopped by an e-stop or by Ctrl+C, and stops.

#include "cli/MoveCommands.h"

#include "cli/ExitCodes.h"
#include "link/AxisStatus.h"
#include "unit/cli/MotionRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using test::Outcome;
using test::Rig;

// The rows share one machine. Each is judged by its exit code alone, so a move that an earlier row
// started does not matter to a later one.
TEST(CliMotion, ExitCodes) {
    struct Case {
        const char* command;
        QStringList args;
        bool connected;
        int code;
    };
    // The refused moves carry --yes except where its absence is the point, so the code comes from
    // the fault in the row. A nan is refused although number parsers commonly accept it, and a
    // second --axis is refused, not taken as the last word. Axis letters work in lower case, and
    // stopping Z, which no row has moved, succeeds.
    const Case cases[] = {
        {"faults", {"clear", "--json"}, true, kExitUsage},
        {"faults", {"reset"}, true, kExitUsage},
        {"faults", {}, false, kExitNoController},
        {"faults", {"clear"}, false, kExitNoController},
        {"faults", {"--json"}, true, kExitOk},
        // Without --yes nothing moves: the command says what would have moved.
        {"move", {"--axis", "X", "--to", "110"}, true, kExitUsage},
        {"move", {"--axis", "X", "--yes"}, true, kExitUsage},
        {"move", {"--to", "110", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "W", "--to", "110", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "X", "--axis", "Y", "--to", "110", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "X", "--to", "abc", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "X", "--to", "nan", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "X", "--to", "110", "--velocity", "", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "X", "--to", "110", "--profile", "linear", "--yes"}, true, kExitUsage},
        {"move", {"--axis", "X", "--to", "110", "--yes", "--speed", "3"}, true, kExitUsage},
        {"move", {"--axis", "X", "--to", "110", "--yes"}, false, kExitNoController},
        {"move", {"--axis", "x", "--to", "110", "--yes"}, true, kExitOk},
        {"stop", {"--axis"}, true, kExitUsage},
        {"stop", {"--axis", "W"}, true, kExitUsage},
        {"stop", {}, false, kExitNoController},
        {"stop", {"--axis", "z"}, true, kExitOk},
    };
    Rig rig;
    for (const Case& c : cases) {
        const Outcome run = rig.Run(QLatin1String(c.command), c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.command << " " << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
}

TEST(CliMotion, WithoutYesNothingMoves) {
    Rig rig;
    const double before = rig.PositionMm(0);
    const Outcome run = rig.Run("move", {"--axis", "X", "--to", "110"});
    // Only the first line of err is fixed here, so the command may print more help below it
    // without breaking the test.
    EXPECT_EQ(run.err.split('\n').first(),
              "The X axis would move to 110 mm: add --yes to move it.");
    EXPECT_TRUE(run.out.isEmpty());
    // Machine time has to pass before the check: a move sent by mistake would show only once the
    // clock has advanced.
    rig.Advance(2s);
    // Exact equality holds because the position is converted from whole counts, and an axis at
    // rest gives the same counts twice.
    EXPECT_DOUBLE_EQ(rig.PositionMm(0), before);
}

TEST(CliMotion, FaultsShowsTheAxisFaultsAndClearClearsThem) {
    Rig rig;
    // Puts the fault into the simulated machine directly, so the command has something to report
    // without a move that goes wrong.
    rig.Control("fault y following");
    Outcome run = rig.Run("faults", {});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Y axis:         Following\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("X axis:         none\n"));

    run = rig.Run("faults", {"--json"});
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray axes = json.value("axes").toArray();
    // The axes stand in the order X, Y, Z, so index 1 is the faulted Y axis. The size is asserted
    // first because the lines below index into the array.
    ASSERT_EQ(axes.size(), 3) << run.out.toStdString();
    EXPECT_EQ(axes[1].toObject().value("fault").toString(), "Following");
    EXPECT_TRUE(axes[1].toObject().value("faulted").toBool());
    EXPECT_FALSE(axes[0].toObject().value("faulted").toBool());
    EXPECT_FALSE(json.value("eStopActivated").toBool());
    EXPECT_EQ(json.value("eStops").toObject().value("software").toString(), "inactive");

    run = rig.Run("faults", {"clear"});
    EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
    // The clear command prints the faults again after clearing, so this line shows the new state
    // and the closing message follows it.
    EXPECT_TRUE(run.out.contains("Y axis:         none\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.endsWith("Faults cleared.\n"));
    // Read from the controller's status, so the success does not rest on the command's own text.
    EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[1]).faulted);
}

TEST(CliMotion, ClearingIsRefusedWhileAnEStopIsActivated) {
    Rig rig;
    // Pressing an e-stop also faults the drives, which is what gives the clear command something
    // to leave untouched below.
    rig.Control("estop press software");
    Outcome run = rig.Run("faults", {"--json"});
    EXPECT_TRUE(QJsonDocument::fromJson(run.out.toUtf8()).object().value("eStopActivated").toBool())
        << run.out.toStdString();

    run = rig.Run("faults", {"clear"});
    // The arguments are valid and the machine's state is the obstacle, hence the failure code and
    // not the usage code.
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.err, "The Estop must be released before faults can be cleared\n");
    EXPECT_TRUE(link::DescribeAxis(rig.Status().axisStatus[0]).faulted)
        << "nothing was sent: the drives' faults stay";

    // With the e-stop released the same command is accepted, and one clear takes the faults off
    // all three axes.
    rig.Control("estop release software");
    run = rig.Run("faults", {"clear"});
    EXPECT_EQ(run.code, kExitOk) << run.err.toStdString() << run.out.toStdString();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[axis]).faulted) << axis;
    }
}

// The move time of a leg as printed: "Move time 953.0 ms  ...".
double MoveTimeMs(const QString& out) {
    // The pattern needs digits after the words, so the text "Move time did not finish" does not
    // match.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Move time ([0-9.]+) ms")).match(out);
    // The -1 for a missing figure fails the callers' greater-than check even where the minimum is
    // 0.
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

TEST(CliMotion, MoveWithWaitSettlesAtTheTargetAndPrintsItsFigures) {
    struct Case {
        QStringList options;
        QString sent;     // the "Move sent" line
        double minMoveMs; // 10 mm at the velocity given takes at least this long
    };
    // The first row fixes the defaults and the others show that an option replaces only its own
    // value: the third still has 1000 mm/s^2. A trapezoidal profile prints no jerk. For the
    // minimum times, 10 mm at 20 mm/s takes 500 ms and at 10 mm/s 1000 ms; speeding up and slowing
    // down add to that, so the check can be strictly greater.
    const Case cases[] = {
        {{}, "Move sent: 200 mm/s, 1000 mm/s^2, s-curve, 20000 mm/s^3", 0.0},
        {{"--velocity", "20", "--accel", "400", "--profile", "trapezoidal"},
         "Move sent: 20 mm/s, 400 mm/s^2, trapezoidal",
         500.0},
        {{"--velocity", "10", "--jerk", "5000"},
         "Move sent: 10 mm/s, 1000 mm/s^2, s-curve, 5000 mm/s^3",
         1000.0},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The target is relative to where the axis stands, so the distance is 10 mm whatever the
        // start position. As text it keeps six significant digits: 123.456789 would go out as
        // 123.457, which the 0.01 mm tolerance at the end allows for.
        const double target = rig.PositionMm(1) + 10.0;
        const Outcome run = rig.Run(
            "move", QStringList{"--axis", "Y", "--to", QString::number(target), "--wait", "--yes"} +
                        c.options);
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
        EXPECT_EQ(lines[0],
                  QStringLiteral("The machine will move: the Y axis to %1 mm.").arg(target));
        EXPECT_EQ(lines[1], c.sent);
        EXPECT_GT(MoveTimeMs(lines[2]), c.minMoveMs) << lines[2].toStdString();
        EXPECT_TRUE(lines[2].contains("Settling time ")) << lines[2].toStdString();
        EXPECT_EQ(lines[3], "The Y axis settled.");
        EXPECT_NEAR(rig.PositionMm(1), target, 0.01);
    }
}

// A move longer than the figures cover is still awaited until the axis settled.
TEST(CliMotion, ALongMoveIsAwaitedPastTheFiguresLimit) {
    // The command's waits advance the simulated clock, so the 15 s are machine time and not time
    // the test spends waiting.
    Rig rig;
    const double target = rig.PositionMm(1) + 30.0; // 15 s at 2 mm/s
    const Outcome run = rig.Run("move", {"--axis", "Y", "--to", QString::number(target),
                                         "--velocity", "2", "--wait", "--yes"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith("No step-response figures: the move took longer than 10 s.\n"
                                 "The Y axis settled.\n"))
        << run.out.toStdString();
    EXPECT_NEAR(rig.PositionMm(1), target, 0.01);
}

TEST(CliMotion, AMoveThatCannotEndSettledExitsOneWithTheReason) {
    struct Case {
        const char* name;
        const char* before; // a control line before the move, or none
        const char* during; // a control line 200 ms into the move, or none
        std::optional<std::chrono::nanoseconds> stopAfter; // a Ctrl+C
        const char* reason;
    };
    // The first two rows are refused before the axis starts; the other three cut short a move
    // under way. The reasons are compared whole, including the state of each e-stop and the
    // closing newline.
    const Case cases[] = {
        {"refused",
         "estop press chassis",
         nullptr,
         {},
         "the controller refused the move: an e-stop is activated (pendant inactive, chassis "
         "ACTIVATED, software inactive)\n"},
        {"faulted before",
         "fault x stall",
         nullptr,
         {},
         "the controller refused the move: the X axis is faulted (Stall); velmora-cli faults "
         "clear clears it\n"},
        {"faulted",
         nullptr,
         "fault x following",
         {},
         "the move ended: the X axis is faulted (Following); velmora-cli faults clear clears "
         "it\n"},
        {"e-stop",
         nullptr,
         "estop press pendant",
         {},
         "the move ended: an e-stop is activated (pendant ACTIVATED, chassis inactive, software "
         "inactive)\n"},
        {"Ctrl+C", nullptr, nullptr, 200ms,
         "stopped (Ctrl+C or SIGTERM): every axis was stopped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.before != nullptr) {
            rig.Control(c.before);
        }
        // The hook runs after each wait step, so without this flag the control line would be
        // repeated at each step past 200 ms. The comparison is "at least" because a step need not
        // end exactly there.
        bool done = false;
        rig.onWait = [&](std::chrono::nanoseconds since) {
            if (c.during != nullptr && !done && since >= 200ms) {
                rig.Control(c.during);
                done = true;
            }
        };
        // When this is empty the rig's stop check stays false, so only the Ctrl+C row gets a stop
        // request.
        rig.stopAfter = c.stopAfter;
        // 40 mm at 20 mm/s takes at least 2 s, so an event at 200 ms, after 4 mm at most, falls
        // well inside the move.
        const double start = rig.PositionMm(0);
        const Outcome run = rig.Run("move", {"--axis", "X", "--to", QString::number(start - 40.0),
                                             "--velocity", "20", "--wait", "--yes"});
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.err, c.reason);
        // A refused move has no step response, so the unfinished move time is expected only where
        // the move began.
        if (c.before == nullptr) {
            EXPECT_TRUE(run.out.contains("Move time did not finish")) << run.out.toStdString();
        }
        // Whatever ended it, the axis stands well short of the target.
        rig.Advance(2s);
        EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[0]).moving);
        // Standing still is not proof enough, since a completed move also ends at rest. An axis
        // that had kept going would be near start - 40 by now and fail this bound.
        EXPECT_GT(rig.PositionMm(0), start - 30.0);
    }
}

TEST(CliMotion, AMoveToWhereTheAxisStandsEndsAtOnce) {
    Rig rig;
    // Formatted once with four decimals and used both as the target and in the expected message,
    // so the two texts cannot differ by rounding.
    const QString here = QString::number(rig.PositionMm(2), 'f', 4);
    const Outcome run = rig.Run("move", {"--axis", "Z", "--to", here, "--wait", "--yes"});
    // Nothing to do counts as success, and the wait ends without a settling message.
    EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("The Z axis did not move (it stood at %1 mm "
                                                "already).\n")
                                     .arg(here)))
        << run.out.toStdString();
}

TEST(CliMotion, StopEndsAMoveOfOneAxisOrOfAll) {
    for (const QStringList& stopArgs : {QStringList{"--axis", "y"}, QStringList{}}) {
        Rig rig;
        const double start = rig.PositionMm(1);
        // Without --wait the command returns while the move still has its way to go, which gives
        // the stop something to end.
        ASSERT_EQ(
            rig.Run("move", {"--axis", "Y", "--to", QString::number(start + 50.0), "--yes"}).code,
            kExitOk);
        // From rest at the default 1000 mm/s^2 an axis covers at most 11.25 mm in 150 ms, so it is
        // far from the 50 mm target when the stop comes.
        rig.Advance(150ms);
        const Outcome run = rig.Run("stop", stopArgs);
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        EXPECT_EQ(run.out, stopArgs.isEmpty() ? "Every axis stopped.\n" : "The Y axis stopped.\n");
        rig.Advance(2s);
        EXPECT_FALSE(link::DescribeAxis(rig.Status().axisStatus[1]).moving);
        // Shows that the move was cut short: a move left to finish would also be at rest by now,
        // but at start + 50.
        EXPECT_LT(rig.PositionMm(1), start + 40.0);
    }
}

} // namespace
} // namespace velmora::cli
