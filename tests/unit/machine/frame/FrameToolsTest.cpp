#include "machine/frame/FrameTools.h"

#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/estop/EStopWarning.h"
#include "machine/frame/StatusBarPresenter.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

struct FrameToolsFixture {
    test::RecordingCommandPort port;
    StatusBarPresenter bar;
    FrameTools tools{port, bar};
};

TEST(FrameToolsTest, EachToolSendsItsCommandAndShowsItsResult) {
    struct Case {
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
        f.tools.ClearAllFaults(c.last, warning);
        EXPECT_EQ(f.bar.Fields().lastAction, c.shown);
        EXPECT_EQ(f.bar.Fields().lastActionFailed, c.failed) << c.shown;
    }
}

TEST(FrameToolsTest, AVolumeRoutineIsReportedUnderItsName) {
    FrameToolsFixture f;
    f.tools.VolumeRoutineStarted(QStringLiteral("Calibrate Volume"), true);
    EXPECT_EQ(f.bar.Fields().lastAction, "Calibrate Volume started");
    f.tools.VolumeRoutineStarted(QStringLiteral("Find Volume"), false);
    EXPECT_EQ(f.bar.Fields().lastAction,
              "Find Volume failed: the controller did not take the command");
}

} // namespace
} // namespace velmora::machine
