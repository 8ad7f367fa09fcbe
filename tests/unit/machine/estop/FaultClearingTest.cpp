/*
 * Checks when a request to clear faults goes to the controller. ClearFaults gets the last e-stop
 * bytes, the warning and a command port; a 1 in any of the first three bytes keeps the call back
 * and shows a warning instead. The row {2, 2, 2, 1} traces the other side: neither a 2 nor the
 * fourth byte blocks, so the clear is sent and the result is true.
 */
#include "machine/estop/FaultClearing.h"

#include "machine/RecordingCommandPort.h"
#include "machine/RecordingWarningWindow.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(FaultClearingTest, AnActivatedEStopRefusesAndOtherwiseTheClearIsSent) {
    struct Case {
        const char* name;
        EStopBytes last;
        bool refused; // the controller refuses the clear request
        bool result;
        std::vector<std::string> calls;
        bool warningShown;
    };
    const Case cases[] = {
        {"all inactive", {0, 0, 0, 0}, false, true, {"clear"}, false},
        {"released sources do not block", {2, 2, 2, 1}, false, true, {"clear"}, false},
        {"pendant activated", {1, 0, 0, 0}, false, false, {}, true},
        {"chassis activated", {0, 1, 0, 0}, false, false, {}, true},
        {"software activated", {0, 0, 1, 0}, false, false, {}, true},
        {"refused clear", {0, 0, 0, 0}, true, false, {"clear"}, false},
    };
    for (const Case& c : cases) {
        test::RecordingWarningWindow window;
        EStopWarning warning(window);
        test::RecordingCommandPort port;
        // The recording port logs a call even when it turns it down, so the refused row expects
        // "clear" in the log together with a false result and no warning.
        if (c.refused) {
            port.refused = {"clear"};
        }
        EXPECT_EQ(ClearFaults(c.last, warning, port), c.result) << c.name;
        EXPECT_EQ(port.calls, c.calls) << c.name;
        EXPECT_EQ(warning.IsShown(), c.warningShown) << c.name;
        if (c.warningShown) {
            EXPECT_EQ(warning.ShownText(), WarningText::ReleaseBeforeClearing) << c.name;
        }
    }
}

TEST(FaultClearingTest, ClearingClosesAWarningThatIsShown) {
    test::RecordingWarningWindow window;
    EStopWarning warning(window);
    test::RecordingCommandPort port;
    warning.Show(WarningText::PendantReleased);
    EXPECT_TRUE(ClearFaults({}, warning, port));
    EXPECT_FALSE(warning.IsShown());
    EXPECT_EQ(window.destroyed, 1);
}

} // namespace
} // namespace velmora::machine
