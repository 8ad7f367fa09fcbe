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
        : machine_(sim::MakeRealTimeMachine()), link_(sim::MakeSimBackend(machine_)) {}
    ~LinkUnderBusFaults() override { StopLink(link_); }

    void Fault(sim::InjectedFault fault, std::uint8_t category, std::uint8_t code) {
        machine_->WithFaults([&](sim::FaultInjector& faults) {
            faults.Add(fault, sim::CommandId{category, code}, 1);
        });
    }

    test::MessageSink sink_;
    std::shared_ptr<sim::SimulatedMachine> machine_;
    LinkContext link_; // the controller's build-setting identifiers
};

TEST_F(LinkUnderBusFaults, BusFaultsAreRefusedWithoutDroppingTheLink) {
    ASSERT_TRUE(StartLink(link_, &sink_));
    ASSERT_TRUE(test::WaitUntil([&] { return sink_.Count(WM_CTRL_CONNECTED) == 1; }));
    std::array<std::uint8_t, kMachineStatusSize> record{};
    for (const auto fault : {sim::InjectedFault::WrongEcho, sim::InjectedFault::WrongLength}) {
        Fault(fault, 10, 3);
        EXPECT_FALSE(CMD_READ_STATUS(link_, record));
        EXPECT_EQ(link_.connected.load(), 1u);
    }
    Fault(sim::InjectedFault::Refuse, 11, 2);
    EXPECT_FALSE(CMD_STOP_ALL(link_));
    EXPECT_TRUE(CMD_READ_STATUS(link_, record));
    test::Pump(50ms);
    EXPECT_EQ(sink_.Count(WM_CTRL_DISCONNECTED), 0);
}

TEST_F(LinkUnderBusFaults, SilentControllerIsDetectedAndTheLinkRecovers) {
    ASSERT_TRUE(StartLink(link_, &sink_));
    ASSERT_TRUE(test::WaitUntil([&] { return sink_.Count(WM_CTRL_CONNECTED) == 1; }));
    Fault(sim::InjectedFault::Stall, 10, 3);
    std::array<std::uint8_t, kMachineStatusSize> record{};
    EXPECT_TRUE(CMD_READ_STATUS(link_, record)) << "one stalled reply is covered by a retry";
    machine_->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Stall, sim::CommandId{10, 3}, 3);
    });
    EXPECT_FALSE(CMD_READ_STATUS(link_, record));
    ASSERT_TRUE(test::WaitUntil([&] { return sink_.Count(WM_CTRL_DISCONNECTED) == 1; }));
    ASSERT_TRUE(test::WaitUntil([&] { return sink_.Count(WM_CTRL_CONNECTED) == 2; }));
    EXPECT_TRUE(CMD_READ_STATUS(link_, record));
}

} // namespace
} // namespace velmora::link
