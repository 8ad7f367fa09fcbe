/*
 * Drives the FrameTools commands against a recording port and a real status bar presenter, and
 * reads the outcome back from the bar's last action. A tool sends its command and reports done or
 * failed at once from the port's answer. For clearing faults and for volume routines the bar goes
 * on watching: later records passed to Status can replace that first text, until an outcome is
 * settled or another action takes over.
 */
#include "machine/frame/FrameTools.h"

#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/estop/EStopWarning.h"
#include "machine/frame/StatusBarPresenter.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

struct FrameToolsFixture {
    test::RecordingCommandPort port;
    StatusBarPresenter bar;
    // Declared last because it is built from port and bar, and members are initialised in
    // declaration order.
    FrameTools tools{port, bar};
};

TEST(FrameToolsTest, EachToolSendsItsCommandAndShowsItsResult) {
    struct Case {
        // Used twice: as the call expected in the port's log and as the key that makes the port
        // refuse it.
        const char* call;
        std::function<void(FrameTools&)> run;
        const char* done;
        const char* failed;
    };
    const Case cases[] = {
        {"reload", [](FrameTools& t) { t.ReloadFirmwareConfiguration(); }, "Configuration reloaded",
         "Reload Firmware Configuration failed: the controller did not take the command"},
        {"zbreset", [](FrameTools& t) { t.ResetZbUsb(); }, "ZB USB reset",
         "Reset ZB USB failed: the controller did not take the command"},
        {"lightcycle on", [](FrameTools& t) { t.LightCycle(true); }, "Light cycle test on",
         "Light Cycle Test Enable failed: the controller did not take the command"},
        {"lightcycle off", [](FrameTools& t) { t.LightCycle(false); }, "Light cycle test off",
         "Light Cycle Test Disable failed: the controller did not take the command"},
        {"clear", [](FrameTools& t) { t.ClearFaultsConfirmed(); }, "Faults cleared",
         "Clear All Fault failed: the controller did not take the command"},
    };
    for (const Case& c : cases) {
        for (const bool refused : {false, true}) {
            FrameToolsFixture f;
            if (refused) {
                f.port.refused = {c.call};
            }
            c.run(f.tools);
            EXPECT_EQ(f.port.calls, std::vector<std::string>{c.call});
            EXPECT_EQ(f.bar.Fields().lastAction, refused ? c.failed : c.done) << c.call;
            EXPECT_EQ(f.bar.Fields().lastActionFailed, refused) << c.call;
        }
    }
}

TEST(FrameToolsTest, ClearAllFaultSaysWhyNothingWasCleared) {
    struct Case {
        EStopBytes last;
        bool refused;
        const char* shown;
        bool failed;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, false, "Faults cleared", false},
        {{0, 0, 0, 0},
         true,
         "Clear All Fault failed: the controller did not take the command",
         true},
        {{0, 1, 0, 0}, false, "Faults not cleared: release the e-stop first", true},
    };
    for (const Case& c : cases) {
        FrameToolsFixture f;
        test::RecordingWarningWindow window;
        EStopWarning warning(window);
        if (c.refused) {
            f.port.refused = {"clear"};
        }
        // With {0, 1, 0, 0} the failure comes from the activated e-stop and not from a refusal by
        // the port, and the bar has a different text for each.
        f.tools.ClearAllFaults(c.last, warning);
        EXPECT_EQ(f.bar.Fields().lastAction, c.shown);
        EXPECT_EQ(f.bar.Fields().lastActionFailed, c.failed) << c.shown;
    }
}

TEST(FrameToolsTest, AVolumeRoutineIsReportedUnderItsName) {
    FrameToolsFixture f;
    // The second argument says whether the controller took the routine: true gives "started",
    // false the failure text.
    f.tools.VolumeRoutineStarted(QStringLiteral("Calibrate Volume"), true, false);
    EXPECT_EQ(f.bar.Fields().lastAction, "Calibrate Volume started");
    f.tools.VolumeRoutineStarted(QStringLiteral("Find Volume"), false, true);
    EXPECT_EQ(f.bar.Fields().lastAction,
              "Find Volume failed: the controller did not take the command");
}

// The axis words default to 0x0008, which reads as no fault. 0x0208 adds bit 0x0200 to X, and the
// steps below expect it to be named as a Following fault.
link::MachineStatus Record(std::uint8_t machineState, std::uint8_t machineFlags = 0,
                           std::uint16_t xAxis = 0x0008) {
    link::MachineStatus status;
    status.machineState = machineState;
    status.machineFlags = machineFlags;
    status.axisStatus = {xAxis, 0x0008, 0x0008};
    return status;
}

// The text of a tool whose outcome the records tell follows them: it never says "Faults
// cleared" beside a machine still in fault, nor "started" once the routine is over.
TEST(FrameToolsTest, TheLastActionFollowsWhatTheRecordsTell) {
    // Bits of machineFlags that mark a routine as having reached its result: 0x02 for a find, 0x01
    // for a calibration. The third argument of VolumeRoutineStarted, true or false, goes with the
    // one or the other.
    constexpr std::uint8_t kVolumeKnown = 0x02;
    constexpr std::uint8_t kCalibrated = 0x01;
    struct Step {
        link::MachineStatus record;
        const char* shown;
        bool failed;
    };
    struct Case {
        const char* name;
        std::function<void(FrameTools&)> run;
        std::vector<Step> steps;
    };
    // The first record after a clear cannot prove a failure, as it may predate the command; a
    // second one still in state 5 turns the text to failed. A first record in state 4 settles
    // success, so the later fault does not change it. A find stays "started" while state 4 arrives
    // without its flag, becomes "running" at state 3, and on leaving 3 is done with flag 0x02 or,
    // in fault, ended without a result.
    const Case cases[] = {
        {"faults stay",
         [](FrameTools& t) { t.ClearFaultsConfirmed(); },
         {{Record(5, 0, 0x0208), "Faults cleared", false}, // may have been read before the clear
          {Record(5, 0, 0x0208), "Faults not cleared: X is in fault (Following)", true},
          {Record(4), "Faults not cleared: X is in fault (Following)", true}}},
        {"a record read before the clear",
         [](FrameTools& t) { t.ClearFaultsConfirmed(); },
         {{Record(6), "Faults cleared", false}, {Record(4), "Faults cleared", false}}},
        {"faults go",
         [](FrameTools& t) { t.ClearFaultsConfirmed(); },
         {{Record(4), "Faults cleared", false}, {Record(5, 0, 0x0208), "Faults cleared", false}}},
        {"volume found",
         [](FrameTools& t) { t.VolumeRoutineStarted(QStringLiteral("Find Volume"), true, true); },
         {{Record(4), "Find Volume started", false},
          {Record(3), "Find Volume running", false},
          {Record(3), "Find Volume running", false},
          {Record(4, kVolumeKnown), "Find Volume done", false},
          {Record(4), "Find Volume done", false}}},
        {"volume not found",
         [](FrameTools& t) { t.VolumeRoutineStarted(QStringLiteral("Find Volume"), true, true); },
         {{Record(3), "Find Volume running", false},
          {Record(5, 0, 0x0208), "Find Volume ended without a result: X is in fault (Following)",
           true}}},
        {"calibrated",
         [](FrameTools& t) {
             // A record with the calibrated flag counts as done even though no state 3 was seen
             // before it.
             t.VolumeRoutineStarted(QStringLiteral("Calibrate Volume"), true, false);
         },
         {{Record(4, kCalibrated), "Calibrate Volume done", false}}},
        {"a later action ends the watch",
         [](FrameTools& t) {
             t.VolumeRoutineStarted(QStringLiteral("Find Volume"), true, true);
             // Replaces the routine as the last action, so neither the running record nor the one
             // with the volume flag may touch the text.
             t.ResetZbUsb();
         },
         {{Record(3), "ZB USB reset", false}, {Record(4, kVolumeKnown), "ZB USB reset", false}}},
    };
    for (const Case& c : cases) {
        FrameToolsFixture f;
        f.bar.LinkUp();
        c.run(f.tools);
        for (const Step& step : c.steps) {
            f.bar.Status(step.record);
            EXPECT_EQ(f.bar.Fields().lastAction, step.shown) << c.name;
            EXPECT_EQ(f.bar.Fields().lastActionFailed, step.failed) << c.name;
        }
    }
}

} // namespace
} // namespace velmora::machine
