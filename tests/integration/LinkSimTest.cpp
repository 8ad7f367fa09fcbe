// The link against the simulated controller when the bus misbehaves: replies with a wrong echo
// or length and refused commands fail one request and leave the link up; a stalled reply is
// covered by the transfer's retries, a controller that stays silent drops the link, which then
// comes back on its own.
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/MachineStatus.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"
#include "unit/link/LinkTestSupport.h"

#include <array>
#include <gtest/gtest.h>

namespace velmora::link {
namespace {

using namespace std::chrono_literals;

class LinkUnderBusFaults : public ::testing::Test {
protected:
    LinkUnderBusFaults()
        : machine(sim::MakeRealTimeMachine()), link(sim::MakeSimBackend(machine)) {}
    ~LinkUnderBusFaults() override { StopLink(link); }

    void Fault(sim::InjectedFault fault, std::uint8_t category, std::uint8_t code) {
        machine->WithFaults([&](sim::FaultInjector& faults) {
            faults.Add(fault, sim::CommandId{category, code}, 1);
        });
    }

    test::MessageSink sink;
    std::shared_ptr<sim::SimulatedMachine> machine;
    LinkContext link; // the controller's build-setting identifiers
};

TEST_F(LinkUnderBusFaults, BusFaultsAreRefusedWithoutDroppingTheLink) {
    ASSERT_TRUE(StartLink(link, &sink));
    ASSERT_TRUE(test::WaitUntil([&] { return sink.Count(WM_CTRL_CONNECTED) == 1; }));
    std::array<std::uint8_t, kMachineStatusSize> record{};
    for (const auto fault : {sim::InjectedFault::WrongEcho, sim::InjectedFault::WrongLength}) {
        Fault(fault, 10, 3);
        EXPECT_FALSE(CMD_READ_STATUS(link, record));
        EXPECT_EQ(link.connected.load(), 1u);
    }
    Fault(sim::InjectedFault::Refuse, 11, 2);
    EXPECT_FALSE(CMD_STOP_ALL(link));
    EXPECT_TRUE(CMD_READ_STATUS(link, record));
    test::Pump(50ms);
    EXPECT_EQ(sink.Count(WM_CTRL_DISCONNECTED), 0);
}

TEST_F(LinkUnderBusFaults, SilentControllerIsDetectedAndTheLinkRecovers) {
    ASSERT_TRUE(StartLink(link, &sink));
    ASSERT_TRUE(test::WaitUntil([&] { return sink.Count(WM_CTRL_CONNECTED) == 1; }));
    Fault(sim::InjectedFault::Stall, 10, 3);
    std::array<std::uint8_t, kMachineStatusSize> record{};
    EXPECT_TRUE(CMD_READ_STATUS(link, record)) << "one stalled reply is covered by a retry";
    machine->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Stall, sim::CommandId{10, 3}, 3);
    });
    EXPECT_FALSE(CMD_READ_STATUS(link, record));
    ASSERT_TRUE(test::WaitUntil([&] { return sink.Count(WM_CTRL_DISCONNECTED) == 1; }));
    ASSERT_TRUE(test::WaitUntil([&] { return sink.Count(WM_CTRL_CONNECTED) == 2; }));
    EXPECT_TRUE(CMD_READ_STATUS(link, record));
}

} // namespace
} // namespace velmora::link
