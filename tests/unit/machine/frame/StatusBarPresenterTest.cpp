/*
 * Feeds link events, status records and action results to the status bar presenter and reads the
 * texts it builds from them. Machine state, e-stops and platen faults come from the latest status,
 * so they are unknown or empty before the first record and again once the link goes down. The last
 * action is kept apart from these and outlives the link. A listener gets the fields on
 * registration and after that when they change.
 */
#include "machine/frame/StatusBarPresenter.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

link::MachineStatus StatusWith(std::uint8_t state, std::uint8_t pendant, std::uint8_t chassis,
                               std::uint8_t software) {
    link::MachineStatus status;
    status.machineState = state;
    status.pendantEStop = pendant;
    status.chassisEStop = chassis;
    status.softwareEStop = software;
    return status;
}

TEST(StatusBarPresenterTest, TheMachineIsUnknownUntilAStatusAndAgainAfterTheLinkIsLost) {
    StatusBarPresenter bar;
    EXPECT_EQ(bar.Fields().device, "");
    bar.SetDevice(QStringLiteral("sim"));
    EXPECT_EQ(bar.Fields().device, "Device: sim");
    EXPECT_EQ(bar.Fields().connection, "Not connected");
    EXPECT_EQ(bar.Fields().machineState, "State: unknown");
    EXPECT_EQ(bar.Fields().estops, "E-stops: unknown");

    bar.LinkUp();
    EXPECT_EQ(bar.Fields().connection, "Connected");
    EXPECT_EQ(bar.Fields().estops, "E-stops: unknown") << "connected is not yet a status";

    // It takes this record, not LinkUp, to replace the unknown texts; state 4 reads as Idle and a
    // zero byte as inactive.
    bar.Status(StatusWith(4, 0, 0, 0));
    EXPECT_EQ(bar.Fields().machineState, "State: Idle");
    EXPECT_EQ(bar.Fields().estops, "Pendant inactive, Chassis inactive, Software inactive");

    bar.LinkDown();
    EXPECT_EQ(bar.Fields().connection, "Not connected");
    EXPECT_EQ(bar.Fields().machineState, "State: unknown");
    EXPECT_EQ(bar.Fields().estops, "E-stops: unknown");
    EXPECT_FALSE(bar.Fields().estopActivated);
}

// A platen fault shows in the main window whichever view or dialog is open, and goes with it.
TEST(StatusBarPresenterTest, ThePlatenFaultsShowWhileTheyLast) {
    struct Case {
        std::uint16_t faults;
        const char* shown;
    };
    // 0x0001 by itself gives the bare text. Bit 0x0004 adds Limit and 0x0008 adds Stall, so
    // 0x000D, which is 0x0001 + 0x0004 + 0x0008, lists both in that order.
    const Case cases[] = {
        {0x0005, "Platen fault: Limit"},
        {0x000D, "Platen fault: Limit, Stall"},
        {0x0001, "Platen fault"},
        {0x0000, ""},
    };
    // One bar serves the whole table, so a row also proves that the text of the row before is
    // replaced, down to the empty text for 0.
    StatusBarPresenter bar;
    bar.LinkUp();
    for (const Case& c : cases) {
        link::MachineStatus status = StatusWith(5, 0, 0, 0);
        status.platenFaults = c.faults;
        bar.Status(status);
        EXPECT_EQ(bar.Fields().platen, c.shown) << c.faults;
    }
    // The table ended without a fault, so one is raised again to give LinkDown something to
    // remove.
    link::MachineStatus status = StatusWith(5, 0, 0, 0);
    status.platenFaults = 0x0005;
    bar.Status(status);
    bar.LinkDown();
    EXPECT_EQ(bar.Fields().platen, "") << "unknown without a status";
}

TEST(StatusBarPresenterTest, EveryEStopIsNamedWithItsState) {
    struct Case {
        link::MachineStatus status;
        const char* estops;
        bool activated;
        const char* state;
    };
    // Byte values map to 0 inactive, 1 ACTIVATED and 2 released; 7 is shown as unknown with its
    // number. A single 1 among the three sets the activated flag, whereas 2 and 7 leave it false.
    const Case cases[] = {
        {StatusWith(6, 1, 0, 0), "Pendant ACTIVATED, Chassis inactive, Software inactive", true,
         "State: Asleep"},
        {StatusWith(4, 0, 1, 2), "Pendant inactive, Chassis ACTIVATED, Software released", true,
         "State: Idle"},
        {StatusWith(4, 2, 2, 1), "Pendant released, Chassis released, Software ACTIVATED", true,
         "State: Idle"},
        {StatusWith(1, 2, 0, 0), "Pendant released, Chassis inactive, Software inactive", false,
         "State: Unconfigured"},
        {StatusWith(0, 7, 0, 0), "Pendant unknown (7), Chassis inactive, Software inactive", false,
         "State: unknown (0)"},
    };
    for (const Case& c : cases) {
        StatusBarPresenter bar;
        bar.LinkUp();
        bar.Status(c.status);
        EXPECT_EQ(bar.Fields().estops, c.estops);
        EXPECT_EQ(bar.Fields().estopActivated, c.activated) << c.estops;
        EXPECT_EQ(bar.Fields().machineState, c.state) << c.estops;
    }
}

TEST(StatusBarPresenterTest, TheListenerHearsChangesOnlyAndTheLastActionStays) {
    StatusBarPresenter bar;
    std::vector<StatusBarFields> heard;
    bar.SetListener([&heard](const StatusBarFields& fields) { heard.push_back(fields); });
    ASSERT_EQ(heard.size(), 1U) << "a new listener is told the fields at once";

    bar.LinkUp();
    bar.Status(StatusWith(4, 0, 0, 0));
    bar.Status(StatusWith(4, 0, 0, 0));
    bar.Status(StatusWith(4, 0, 0, 0));
    // Registration, LinkUp and the first status make three; the two equal records after it add
    // nothing.
    EXPECT_EQ(heard.size(), 3U) << "repeated identical records redraw nothing";

    bar.ActionFailed(QStringLiteral("Reset ZB USB failed"));
    EXPECT_TRUE(heard.back().lastActionFailed);
    bar.ActionDone(QStringLiteral("ZB USB reset"));
    EXPECT_EQ(heard.back().lastAction, "ZB USB reset");
    EXPECT_FALSE(heard.back().lastActionFailed);

    bar.LinkDown();
    EXPECT_EQ(heard.back().lastAction, "ZB USB reset") << "a lost link keeps the last result";
}

} // namespace
} // namespace velmora::machine
