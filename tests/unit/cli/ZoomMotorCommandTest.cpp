// velmora-cli's zoom motor commands against the simulated controller's lens on machine time the
// test steps: the exit codes (bad words and unsafe values refused before anything is sent, no
// controller), test moves clamped as the tuning dialog clamps them and followed to their end or
// stopped by Ctrl+C, the range found, and the seventeen parameters written, read back, loaded
// and saved.

#include "cli/ZoomMotorCommand.h"

#include "cli/ExitCodes.h"
#include "unit/cli/MotionRig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using test::Outcome;
using test::Rig;

// Adapts the zoom motor command to the rig, which supplies the streams, the stepped wait, the stop
// request and the link. With "connected" false the same arguments meet a missing controller.
Outcome Zoom(Rig& rig, const QStringList& args, bool connected = true) {
    return rig.RunWith(
        [&args](const MoveCommandIo& io, const LinkProvider& connect,
                const ConnectReplySource& connectReply) {
            // The members are filled by position, so their order matters: swapping the two streams
            // would still compile but exchange normal output and errors.
            return RunZoomMotorCommand(args, ZoomMotorIo{io.out, io.err, io.wait, io.stopRequested},
                                       connect, connectReply);
        },
        connected);
}

// Takes a new status on each call, so two calls with machine time advanced between them show
// whether the lens moved.
double LensPosition(Rig& rig) {
    return static_cast<double>(rig.Status().zoomFeedback[0]);
}

// Each row has its own rig and also checks that the lens stays put, including the rows that
// succeed: "stop" and reading the parameters must not move it.
TEST(CliZoomMotor, ExitCodes) {
    struct Case {
        QStringList args;
        bool connected;
        int code;
    };
    // Malformed rows run with a controller present, so a usage code cannot be caused by a missing
    // one, and the rows without a controller are well formed. The value 1e39 is a valid double but
    // lies beyond the largest float, about 3.4e38.
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"spin"}, true, kExitUsage},
        {{"move", "--position", "20", "--velocity", "50"}, true, kExitUsage}, // no --yes
        {{"move", "--position", "20", "--yes"}, true, kExitUsage},
        {{"move", "--position", "abc", "--velocity", "50", "--yes"}, true, kExitUsage},
        {{"move", "--position", "20x", "--velocity", "50", "--yes"}, true, kExitUsage},
        {{"move", "--position", "20", "--velocity", "50", "--yes", "--yes"}, true, kExitUsage},
        {{"move", "--position", "1", "--position", "2", "--velocity", "50", "--yes"},
         true,
         kExitUsage},
        {{"stop", "now"}, true, kExitUsage},
        {{"find-range"}, true, kExitUsage}, // no --yes
        {{"find-range", "--json"}, true, kExitUsage},
        {{"params"}, true, kExitUsage},
        {{"params", "get", "--yes"}, true, kExitUsage},
        {{"params", "set"}, true, kExitUsage},
        {{"params", "set", "ZoomMotorPositionKp"}, true, kExitUsage},
        {{"params", "set", "NoSuchParameter=1"}, true, kExitUsage},
        {{"params", "set", "ZoomMotorPositionKp=fast"}, true, kExitUsage},
        {{"params", "set", "ZoomMotorPositionKp=1e39"}, true, kExitUsage}, // no float holds it
        {{"params", "set", "ZoomMotorPositionKp=nan"}, true, kExitUsage},
        {{"params", "set", "ZoomPositionMEPosLimit=90"}, true, kExitUsage}, // read-only
        {{"params", "save", "--json"}, true, kExitUsage},
        {{"move", "--position", "20", "--velocity", "50", "--yes"}, false, kExitNoController},
        {{"stop"}, false, kExitNoController},
        {{"find-range", "--yes"}, false, kExitNoController},
        {{"params", "get"}, false, kExitNoController},
        {{"params", "set", "ZoomMotorPositionKp=5"}, false, kExitNoController},
        {{"stop"}, true, kExitOk},
        {{"params", "get", "--json"}, true, kExitOk},
    };
    for (const Case& c : cases) {
        Rig rig;
        const double before = LensPosition(rig);
        const Outcome run = Zoom(rig, c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
        // A refusal must also say something; the wording is left open here.
        if (c.code == kExitUsage) {
            EXPECT_FALSE(run.err.isEmpty()) << c.args.join(' ').toStdString();
        }
        // A command sent in spite of the refusal would need machine time to move the lens, so the
        // position is compared only after a further second.
        rig.Advance(1s);
        EXPECT_EQ(LensPosition(rig), before) << c.args.join(' ').toStdString();
    }
}

TEST(CliZoomMotor, MovesAreClampedAsTheDialogClampsThemAndFollowedToTheirEnd) {
    // The simulated lens's software limits are 5 and 95 rad; the dialog's speeds 30 to 100 rad/s.
    struct Case {
        const char* position;
        const char* velocity;
        // Part of the line that tells the values really sent, after clamping.
        const char* sent;
        double at;
    };
    // In the second row 120 is cut to 95 and 500 to 100; in the third, -3.5 is raised to 5 and 1
    // to 30. Clamped values are printed with three decimals, while the first row keeps the typed
    // "40" and "50".
    const Case cases[] = {
        {"40", "50", "to 40 rad at 50 rad/s", 40.0}, // as typed: nothing clamped
        {"120", "500", "to 95.000 rad at 100.000 rad/s", 95.0},
        {"-3.5", "1", "to 5.000 rad at 30.000 rad/s", 5.0},
    };
    for (const Case& c : cases) {
        Rig rig;
        const Outcome run = Zoom(
            rig, {"move", "--position", c.position, "--velocity", c.velocity, "--wait", "--yes"});
        ASSERT_EQ(run.code, kExitOk) << c.position << "\n" << run.err.toStdString();
        // The announcement repeats the words as typed, before any clamping, so for the second row
        // it still says 120 rad at 500 rad/s.
        EXPECT_TRUE(
            run.out.startsWith(QStringLiteral("The machine will move: the zoom lens to "
                                              "%1 rad at %2 rad/s.\n")
                                   .arg(QLatin1String(c.position), QLatin1String(c.velocity))))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(c.sent))) << run.out.toStdString();
        // The lens is compared with the clamped target, not the typed one, and may rest up to 0.02
        // rad away from it.
        EXPECT_NEAR(LensPosition(rig), c.at, 0.02) << c.position;
        EXPECT_TRUE(run.out.contains(QStringLiteral("The zoom lens is at ")))
            << run.out.toStdString();
        // The state reads 1 once a followed move is over, against 2 while the lens is still moving
        // in the next test.
        EXPECT_EQ(rig.Status().zoomState, 1);
    }
}

TEST(CliZoomMotor, MoveWithoutWaitReturnsWhileTheLensMoves) {
    Rig rig;
    const Outcome run = Zoom(rig, {"move", "--position", "90", "--velocity", "30", "--yes"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // This must be read before machine time is advanced further, while the move is still running.
    // It also proves that the "stop" below has a move to end.
    EXPECT_EQ(rig.Status().zoomState, 2);
    const Outcome stop = Zoom(rig, {"stop"});
    EXPECT_EQ(stop.code, kExitOk) << stop.err.toStdString();
    EXPECT_EQ(stop.out, QStringLiteral("The zoom lens was stopped.\n"));
    // The first second lets the lens come to rest before its position is taken; the second one
    // below shows that it stays exactly there.
    rig.Advance(1s);
    const double stopped = LensPosition(rig);
    // The target was 90 rad, so a position below 80 shows that the move was cut short rather than
    // completed.
    EXPECT_LT(stopped, 80.0);
    rig.Advance(1s);
    EXPECT_EQ(LensPosition(rig), stopped);
}

TEST(CliZoomMotor, CtrlCDuringAMoveStopsTheLens) {
    Rig rig;
    rig.stopAfter = 400ms; // the lens goes live after its parameters and ten statuses
    const Outcome run =
        Zoom(rig, {"move", "--position", "90", "--velocity", "30", "--wait", "--yes"});
    // An interrupted move counts as failed even though the lens was stopped as asked, whereas the
    // separate "stop" command exits with success.
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_TRUE(run.err.contains(QLatin1String("the zoom lens was stopped")))
        << run.err.toStdString();
    rig.Advance(1s);
    const double stopped = LensPosition(rig);
    EXPECT_LT(stopped, 80.0);
    rig.Advance(1s);
    EXPECT_EQ(LensPosition(rig), stopped);
}

// No --wait is given, yet the output already holds the range found: this command follows the
// routine to its end by itself.
TEST(CliZoomMotor, FindRangePrintsTheRangeTheLensFound) {
    Rig rig;
    const Outcome run = Zoom(rig, {"find-range", "--yes"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("The machine will move: Find Range drives the zoom lens from "
                                      "end to end.\nThe zoom lens found its range: 0.000000 to "
                                      "100.000000 rad.\n"));
    EXPECT_EQ(rig.Status().zoomState, 1);
}

TEST(CliZoomMotor, ParametersAreWrittenReadBackLoadedAndSaved) {
    Rig rig;
    // Each call runs "params get" again, so it checks what the controller holds rather than what
    // "set" printed. A missing or non-numeric entry becomes -1, which matches none of the values
    // expected below.
    const auto value = [&rig](const char* name) {
        const Outcome run = Zoom(rig, {"params", "get", "--json"});
        EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(json.size(), 17) << run.out.toStdString();
        return json.value(QLatin1String(name)).toDouble(-1.0);
    };
    // This starting value is what "load" must bring back later, as nothing has been saved yet.
    EXPECT_DOUBLE_EQ(value("ZoomMotorPositionKp"), 6.0);

    // One command writes two parameters. The first name is typed in lower case and still matches,
    // and the output gives it in its proper spelling.
    Outcome set =
        Zoom(rig, {"params", "set", "zoommotorpositionkp=3.5", "ZoomMotorSettleWindow=0.5"});
    ASSERT_EQ(set.code, kExitOk) << set.err.toStdString();
    EXPECT_TRUE(set.out.contains(QLatin1String("ZoomMotorPositionKp=3.500000\n")))
        << set.out.toStdString();
    EXPECT_TRUE(set.out.contains(QLatin1String("ZoomMotorSettleWindow=0.500000\n")));
    // The rated voltage was not among the values set, so the command prints more than the
    // parameters it wrote.
    EXPECT_TRUE(set.out.contains(QLatin1String("ZoomMotorRatedVoltage=12.000000\n")));
    EXPECT_DOUBLE_EQ(value("ZoomMotorPositionKp"), 3.5);

    // Load takes the saved parameters back; save keeps the live ones.
    Outcome load = Zoom(rig, {"params", "load"});
    ASSERT_EQ(load.code, kExitOk) << load.err.toStdString();
    // The 3.5 was written but never saved, so loading returns to 6.
    EXPECT_TRUE(load.out.contains(QLatin1String("ZoomMotorPositionKp=6.000000\n")));
    EXPECT_DOUBLE_EQ(value("ZoomMotorPositionKp"), 6.0);
    ASSERT_EQ(Zoom(rig, {"params", "set", "ZoomMotorPositionKp=4"}).code, kExitOk);
    const Outcome save = Zoom(rig, {"params", "save"});
    ASSERT_EQ(save.code, kExitOk) << save.err.toStdString();
    EXPECT_EQ(save.out, QStringLiteral("The zoom parameters were saved in the controller.\n"));
    // Changing the live value to 2 after saving 4 is what gives the last check its meaning:
    // without it the value would read 4 even if "load" did nothing.
    ASSERT_EQ(Zoom(rig, {"params", "set", "ZoomMotorPositionKp=2"}).code, kExitOk);
    ASSERT_EQ(Zoom(rig, {"params", "load"}).code, kExitOk);
    // A result of 2 would mean that "load" had no effect, and 6 that "save" had none.
    EXPECT_DOUBLE_EQ(value("ZoomMotorPositionKp"), 4.0);
}

} // namespace
} // namespace velmora::cli
