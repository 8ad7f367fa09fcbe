// The fault soak of status polling: the Configuration view's poll set runs on the poll
// scheduler against the simulated controller while the controller is unplugged, stalls,
// garbles or refuses replies at random requests. Afterwards the link and the model must be
// connected again with one disconnect per loss, and the model must publish statuses again.

#include "link/Commands.h"
#include "machine/polling/PollScheduler.h"
#include "machine/polling/PollSteps.h"
#include "soak/SoakLoop.h"
#include "soak/SoakRig.h"

#include <array>
#include <gtest/gtest.h>

namespace velmora::soak {
namespace {

using namespace std::chrono_literals;

constexpr std::array kPollingFaults{SoakFault::Unplug,      SoakFault::Stall,
                                    SoakFault::StallBurst,  SoakFault::WrongEcho,
                                    SoakFault::WrongLength, SoakFault::Refuse};

ScenarioResult PollUnderFaults(std::mt19937& rng, std::string& plan) {
    ScenarioResult result;
    SoakRig rig(static_cast<std::uint32_t>(rng()));
    // About seven requests a tick of 50 ms: the strikes land anywhere in the first 0.3 s.
    const std::vector<Strike> strikes =
        DrawStrikes(rng, kPollingFaults, 45, std::uniform_int_distribution(1, 4)(rng));
    const std::chrono::milliseconds replugDelay(std::uniform_int_distribution(0, 250)(rng));
    const std::chrono::milliseconds pollFor(std::uniform_int_distribution(300, 700)(rng));
    plan = DescribeStrikes(strikes) + "; replug after " + std::to_string(replugDelay.count()) +
           " ms; polling for " + std::to_string(pollFor.count()) + " ms";
    if (!rig.Start()) {
        result.broken.emplace_back("the link did not come up before any fault");
        return result;
    }
    int statuses = 0;
    QObject::connect(&rig.Model(), &machine::ControllerModel::StatusReceived, &rig,
                     [&statuses] { ++statuses; });
    {
        machine::PollScheduler polls;
        polls.SetPollSet("configuration", machine::kConfigurationPollPeriod,
                         machine::ConfigurationPollSteps(rig.Link(), rig.Model()));
        rig.Tap().Arm(strikes, replugDelay);
        const auto end = std::chrono::steady_clock::now() + pollFor;
        while (std::chrono::steady_clock::now() < end) {
            rig.Clock().Advance(50ms);
            SoakRig::Pump(20ms);
        }
        result.hits = rig.Tap().Hits();
    }
    if (!rig.Settle()) {
        result.broken.emplace_back("the link was not up again 10 s after the faults ended");
    }
    const std::vector<std::string> link = rig.LinkInvariants(LossesIn(result.hits));
    result.broken.insert(result.broken.end(), link.begin(), link.end());
    // The model takes statuses again once the link is back.
    const int before = statuses;
    if (!link::CMD_READ_STATUS(rig.Link()) ||
        !SoakRig::PumpUntil([&] { return statuses > before; }, 5s)) {
        result.broken.emplace_back("the model published no status after the link came back");
    }
    return result;
}

TEST(FaultSoak, StatusPolling) {
    RunSoakArea("polling", PollUnderFaults);
}

} // namespace
} // namespace velmora::soak
