// velmora-cli volume, index-counts, find-volume and calibrate-volume against the simulated
// controller on machine time the test steps: the menu's questions without --yes, a routine
// followed to its result or ended by a fault or Ctrl+C, and the volume data and index counts it
// leaves, as text and as JSON.

#include "cli/ExitCodes.h"
#include "unit/cli/MotionRig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using test::Outcome;
using test::Rig;

// All rows run in order on one rig, unlike the later tests, which build a new rig for each case.
// This works because no row starts a routine: a row ends as a usage error, finds no controller or
// only reads. A row that found the volume would break the later row expecting "volume" to fail.
TEST(CliVolume, ExitCodes) {
    struct Case {
        const char* command;
        QStringList args;
        bool connected;
        int code;
    };
    // The usage rows run with a controller connected, so their exit code can only come from the
    // arguments. The rows without a controller are well formed, which also shows that a lower-case
    // axis name such as "x" is accepted. The last row reads index counts successfully although no
    // volume is known yet.
    const Case cases[] = {
        {"volume", {"--yes"}, true, kExitUsage},
        {"volume", {"--json", "--json"}, true, kExitUsage},
        {"index-counts", {}, true, kExitUsage},
        {"index-counts", {"--axis"}, true, kExitUsage},
        {"index-counts", {"--axis", "W"}, true, kExitUsage},
        {"find-volume", {"--json"}, true, kExitUsage},
        {"calibrate-volume", {"--yes", "now"}, true, kExitUsage},
        {"volume", {}, false, kExitNoController},
        {"index-counts", {"--axis", "x"}, false, kExitNoController},
        {"find-volume", {"--yes"}, false, kExitNoController},
        // The simulated machine starts without a volume.
        {"volume", {}, true, kExitFailed},
        {"index-counts", {"--axis", "z", "--json"}, true, kExitOk},
    };
    Rig rig;
    for (const Case& c : cases) {
        const Outcome run = rig.Run(QLatin1String(c.command), c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.command << " " << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
}

TEST(CliVolume, WithoutYesTheQuestionIsPrintedAndNothingMoves) {
    struct Case {
        const char* command;
        QString err;
    };
    const Case cases[] = {
        {"find-volume",
         "The machine will drive every axis from end to end when finding the volume. Please "
         "remove any objects from the stage before continuing.\nAdd --yes to find the volume.\n"},
        {"calibrate-volume",
         "The machine will drive down when calibrating. Please remove any objects from the stage "
         "before continuing.\nAdd --yes to calibrate the volume.\n"},
    };
    // Each command gets its own rig, so the position and the idle state are measured from a fresh
    // machine.
    for (const Case& c : cases) {
        Rig rig;
        const double before = rig.PositionMm(2);
        // Passing --wait shows that it does not stand in for --yes.
        const Outcome run = rig.Run(QLatin1String(c.command), {"--wait"});
        EXPECT_EQ(run.code, kExitUsage);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(run.out.isEmpty());
        // Two more seconds of machine time give a routine started by mistake the chance to move
        // the axis or leave the idle state before the checks.
        rig.Advance(2s);
        EXPECT_DOUBLE_EQ(rig.PositionMm(2), before);
        EXPECT_EQ(rig.Status().machineState, static_cast<std::uint8_t>(link::MachineState::Idle));
    }
}

// The steps depend on their order. The simulated machine starts without a volume, so "find-volume"
// must succeed before "volume" and "index-counts" have anything to show, and all of them share one
// rig.
TEST(CliVolume, FindVolumeIsFollowedToItsResultAndVolumeShowsWhatItFound) {
    Rig rig;
    Outcome run = rig.Run("find-volume", {"--yes", "--wait"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // With --yes the warning goes to the normal output; without it, the same warning is part of
    // the error text. Only its opening is compared here.
    EXPECT_TRUE(run.out.startsWith("The machine will drive every axis from end to end"));
    EXPECT_TRUE(run.out.endsWith("The machine will move: Find Volume drives every axis from end "
                                 "to end.\nFind Volume started\nFind Volume running\nFind Volume "
                                 "done\n"))
        << run.out.toStdString();
    EXPECT_TRUE(rig.Status().VolumeKnown());

    run = rig.Run("volume", {});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // Dropping empty parts removes the piece after the final newline, which leaves the heading and
    // one row for each of the three axes.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("Axis  Physical limits (mm)"));
    for (int axis = 0; axis < 3; ++axis) {
        // Row 0 is the heading, so axis 1 is looked up in row 2, which must begin with "Y".
        EXPECT_TRUE(lines[axis + 1].startsWith(QStringLiteral("XYZ")[axis]))
            << lines[axis + 1].toStdString();
    }

    run = rig.Run("volume", {"--json"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_TRUE(json.value("calibrationPresent").toBool());
    const QJsonArray axes = json.value("axes").toArray();
    ASSERT_EQ(axes.size(), 3) << run.out.toStdString();
    // The rows of the earlier text run are kept in "lines" and compared with this JSON. Nothing
    // moves between the two runs, so both describe the same volume.
    for (qsizetype axis = 0; axis < axes.size(); ++axis) {
        const QJsonObject a = axes[axis].toObject();
        const QJsonArray physical = a.value("physicalMm").toArray();
        const QJsonArray software = a.value("softwareMm").toArray();
        const QJsonArray lead = a.value("leadMmPerRev").toArray();
        // The dialog's order: the physical and software limits as G[1] ~ G[0], G[3] ~ G[2].
        EXPECT_GT(physical[0].toDouble(), physical[1].toDouble()) << axis;
        // Together with the next two checks this keeps the software range inside the physical one:
        // physical[1] <= software[1] <= software[0] <= physical[0]. Equal limits are allowed,
        // except for the two physical ones.
        EXPECT_GE(software[0].toDouble(), software[1].toDouble()) << axis;
        EXPECT_LE(software[0].toDouble(), physical[0].toDouble()) << axis;
        EXPECT_GE(software[1].toDouble(), physical[1].toDouble()) << axis;
        EXPECT_GT(lead[0].toDouble(), 0.0) << axis;
        // The second lead differs from the first by a factor of its own for each axis: 1.0004 for
        // X, 1.0008 for Y and 1.0012 for Z. Data reported under the wrong axis would miss by at
        // least 0.0004, far more than the tolerance.
        EXPECT_NEAR(lead[1].toDouble() / lead[0].toDouble(),
                    1.0 + 0.0004 * static_cast<double>(axis + 1), 1e-6)
            << axis;
        // The text shows the same numbers with seven decimals.
        EXPECT_TRUE(lines[static_cast<int>(axis) + 1].contains(
            QString::number(physical[0].toDouble(), 'f', 7)))
            << lines[static_cast<int>(axis) + 1].toStdString();
    }

    // Driven from end to end, every axis passed its index.
    for (const char* axis : {"X", "Y", "Z"}) {
        run = rig.Run("index-counts", {"--axis", axis, "--json"});
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        const QJsonObject counts = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(counts.value("axis").toString(), axis);
        const QJsonArray values = counts.value("counts").toArray();
        EXPECT_FALSE(values.isEmpty()) << axis;

        run = rig.Run("index-counts", {"--axis", axis});
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        const QStringList rows = run.out.split('\n', Qt::SkipEmptyParts);
        // One heading plus one row for each count in the JSON, so the text can neither drop nor
        // add a count.
        ASSERT_EQ(rows.size(), values.size() + 1) << run.out.toStdString();
        EXPECT_EQ(rows[0], QStringLiteral("Check Index Count for Axis %1").arg(axis));
        // Rows are numbered from 1 while the JSON array starts at 0, so element 0 appears as row
        // 1, after a tab.
        EXPECT_EQ(rows[1], QStringLiteral("1\t%1").arg(values[0].toInteger()));
    }
}

TEST(CliVolume, ARoutineThatCannotEndWithItsResultExitsOne) {
    struct Case {
        const char* name;
        const char* before; // a control line before the command, or none
        const char* during; // a control line a second into it, or none
        // Left empty, the run is not interrupted.
        std::optional<std::chrono::nanoseconds> stopAfter;
        const char* out; // the last line printed
        const char* err;
    };
    // The last output line tells how far the routine got. A refused command ends at the
    // announcement, before any "started" line, while the other two cases had already reached
    // "running".
    const Case cases[] = {
        {"refused",
         "estop press chassis",
         nullptr,
         {},
         "The machine will move: Find Volume drives every axis from end to end.",
         "Find Volume failed: the controller did not take the command\n"},
        {"faulted",
         nullptr,
         "fault y stall",
         {},
         "Find Volume running",
         "Find Volume ended without a result: Y is in fault (Stall)\n"},
        // The simulated controller goes on finding the volume after the stop: that is told.
        {"Ctrl+C", nullptr, nullptr, 1s, "Find Volume running",
         "stopped (Ctrl+C or SIGTERM): every axis was stopped, but the machine is still Finding "
         "Volume\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.before != nullptr) {
            // The control line must come before the run, so that the emergency stop is already in
            // force when the command is sent.
            rig.Control(c.before);
        }
        bool done = false;
        // The hook is called repeatedly while the command waits. It tests for at least one second
        // because a step may pass the exact moment, and "done" keeps the fault from being injected
        // again on later calls.
        rig.onWait = [&](std::chrono::nanoseconds since) {
            if (c.during != nullptr && !done && since >= 1s) {
                rig.Control(c.during);
                done = true;
            }
        };
        rig.stopAfter = c.stopAfter;
        const Outcome run = rig.Run("find-volume", {"--yes", "--wait"});
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.out.split('\n', Qt::SkipEmptyParts).last(), c.out) << run.out.toStdString();
        EXPECT_EQ(run.err, c.err);
        // In the Ctrl+C case the routine is still under way at this point, so the check must
        // follow the run directly, without advancing machine time.
        EXPECT_FALSE(rig.Status().VolumeKnown());
    }
}

// Calibration succeeds here on a machine whose volume was never found, so it does not need
// "find-volume" first. Its expected output goes straight from "started" to "done", with no
// "running" line between them.
TEST(CliVolume, CalibrateVolumeReportsTheCalibration) {
    Rig rig;
    const Outcome run = rig.Run("calibrate-volume", {"--yes", "--wait"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith("Calibrate Volume drives the machine down.\nCalibrate Volume "
                                 "started\nCalibrate Volume done\n"))
        << run.out.toStdString();
}

} // namespace
} // namespace velmora::cli
