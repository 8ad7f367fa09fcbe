// The fault soak of the firmware upgrade: the worker downloads a light (and sometimes a DSP)
// component to the simulated controller while the controller is unplugged, stalls, garbles,
// refuses or ignores requests at random chunks and polls, or fails the installation. An
// upgrade that a fault should fail never shows "DONE!", one that only met covered stalls ends
// done with the new version installed, and the link comes back with one disconnect per loss.

#include "firmware/InstalledVersionsReader.h"
#include "firmware/UpgradeFailure.h"
#include "firmware/UpgradeProgressDisplay.h"
#include "firmware/UpgradeWorker.h"
#include "integration/UpgradeRig.h"
#include "soak/SoakLoop.h"
#include "soak/SoakRig.h"

#include <array>
#include <gtest/gtest.h>

namespace velmora::soak {
namespace {

using namespace std::chrono_literals;
using firmware::test::EventLog;
using firmware::test::Leaf;

constexpr std::array kUpgradeFaults{
    SoakFault::Unplug,      SoakFault::Stall,  SoakFault::StallBurst, SoakFault::WrongEcho,
    SoakFault::WrongLength, SoakFault::Refuse, SoakFault::Ignore};
constexpr firmware::ComponentVersion kNewLight{1, 9, 4};
// The controller is still installing when the polls begin.
constexpr firmware::UpgradeTiming kQuickSettle{100ms, 10ms, 9000};

// The upgrade begin, a component's head and its data chunks.
bool IsDownload(sim::CommandId command) {
    return command.category == 10 && command.code >= 91 && command.code <= 93;
}

// What the progress display showed last.
QString LastStatusText(const EventLog& events) {
    QString text;
    for (const EventLog::Entry& e : events.entries) {
        if (e.type != firmware::WM_UPGRADE_PROGRESS) {
            continue;
        }
        if (const auto shown = firmware::ProgressDisplayFor(e.value, static_cast<int>(e.state))) {
            text = shown->statusText;
        }
    }
    return text;
}

ScenarioResult UpgradeUnderFaults(std::mt19937& rng, std::string& plan) {
    ScenarioResult result;
    SoakRig rig(static_cast<std::uint32_t>(rng()));
    const int lightSize = std::uniform_int_distribution(100, 6000)(rng);
    const bool withDsp = std::bernoulli_distribution(0.3)(rng);
    const bool failInstall = std::bernoulli_distribution(0.2)(rng);
    // The chunks, the polls of the first installation and some of the second component.
    const int chunks = lightSize / 512 + 1;
    const std::vector<Strike> strikes =
        DrawStrikes(rng, kUpgradeFaults, chunks + 14, std::uniform_int_distribution(0, 2)(rng));
    const std::chrono::milliseconds replugDelay(std::uniform_int_distribution(0, 250)(rng));
    plan = "light of " + std::to_string(lightSize) + " bytes" + (withDsp ? " and a DSP" : "") +
           (failInstall ? ", installation fails; " : "; ") + DescribeStrikes(strikes) +
           "; replug after " + std::to_string(replugDelay.count()) + " ms";
    if (!rig.Start()) {
        result.broken.emplace_back("the link did not come up before any fault");
        return result;
    }
    firmware::PackageBuilder builder;
    builder.Add(Leaf(firmware::tags::kLITE, kNewLight, lightSize, firmware::test::kSimCoax));
    if (withDsp) {
        builder.Add(Leaf(firmware::tags::kPDSP, {9, 0, 0}, 900));
    }
    firmware::PreparedUpgrade prepared =
        firmware::PrepareUpgradeFromBytes(rig.Link(), builder.Build());
    if (prepared.status != firmware::PreparationStatus::Ready) {
        result.broken.push_back("the package was not ready: " + prepared.detail.toStdString());
        return result;
    }
    if (failInstall) {
        rig.Machine().WithController([](sim::Controller& c) { c.FailNextUpgrade(); });
    }
    EventLog events;
    firmware::test::SteppedSleeper sleeper(rig.Clock());
    firmware::UpgradeWorker worker(rig.Link(), std::move(*prepared.package), &events, sleeper,
                                   kQuickSettle);
    rig.Tap().Arm(strikes, replugDelay);
    if (!worker.Start()) {
        result.broken.emplace_back("the worker did not start");
        return result;
    }
    worker.Join();
    result.hits = rig.Tap().Hits();
    if (!rig.Settle()) {
        result.broken.emplace_back("the link was not up again 10 s after the faults ended");
    }
    const std::vector<std::string> link = rig.LinkInvariants(LossesIn(result.hits));
    result.broken.insert(result.broken.end(), link.begin(), link.end());

    // A failed installation, a lost link and a download request that went wrong fail the
    // upgrade; a single stall is covered by the transfer's retry. A status read that went wrong
    // may end it either way (the read after the settle only wakes the controller), but a done
    // upgrade must then be installed.
    const bool mustFail =
        failInstall || std::ranges::any_of(result.hits, [](const Hit& h) {
            return LosesLink(h.fault) || (h.fault != SoakFault::Stall && IsDownload(h.command));
        });
    const bool mayFail = mustFail || std::ranges::any_of(result.hits, [](const Hit& h) {
                             return h.fault != SoakFault::Stall;
                         });
    const firmware::UpgradeOutcome outcome = worker.Outcome();
    const bool done = outcome == firmware::UpgradeOutcome::Done;
    const bool shownDone = LastStatusText(events) == QLatin1String("DONE!");
    if (done != shownDone) {
        result.broken.push_back(std::string("the display shows \"") +
                                LastStatusText(events).toStdString() + "\" for outcome " +
                                std::to_string(static_cast<int>(outcome)));
    }
    if (mustFail && (done || shownDone)) {
        result.broken.emplace_back("the upgrade reported done after a fault that fails it");
    }
    if (!mayFail && !done) {
        result.broken.push_back("the upgrade failed with only covered stalls: " +
                                (worker.Failure()
                                     ? firmware::UpgradeFailureLine(*worker.Failure()).toStdString()
                                     : std::string("(no reason)")));
    }
    if (!done && !worker.Failure()) {
        result.broken.emplace_back("the upgrade failed without saying why");
    }
    if (done) {
        QString error;
        const auto installed = firmware::ReadInstalledVersions(rig.Link(), error);
        if (!installed || !(installed->lights[1].version == kNewLight)) {
            result.broken.emplace_back("the upgrade reported done but the light is not installed");
        }
    }
    result.notes.emplace_back(done ? "upgrades done" : "upgrades failed");
    return result;
}

TEST(FaultSoak, FirmwareUpgrade) {
    RunSoakArea("upgrade", UpgradeUnderFaults);
}

} // namespace
} // namespace velmora::soak
