/*
 * Runs an area's scenarios one after another and draws and describes their faults. For each index
 * the profile selects, RunSoakArea seeds a fresh generator, runs the scenario between the
 * watchdog's Arm and Disarm, and turns its broken lines into test failures, so one bad scenario
 * does not end the loop. Totals by fault and by note gather across scenarios and are printed once
 * at the end.
 */
#include "soak/SoakLoop.h"

#include "soak/HangWatchdog.h"
#include "soak/SoakProfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

namespace velmora::soak {

namespace {

using namespace std::chrono_literals;

// Many times what the slowest scenario takes on a loaded machine.
constexpr auto kHangLimit = 90s;
constexpr int kStrikeSpacing = 3;

} // namespace

void RunSoakArea(const std::string& area, const Scenario& scenario) {
    const SoakProfile profile = SoakProfile::FromEnvironment();
    HangWatchdog watchdog(kHangLimit);
    const auto started = std::chrono::steady_clock::now();
    int scenarios = 0;
    int broken = 0;
    std::map<std::string, int> struck;
    std::map<std::string, int> notes;
    // With scenario 5 chosen, indexes 0 to 4 are skipped, 5 runs and Done ends the loop at 6.
    // Skipped indexes are not counted in the figures.
    for (int index = 0; !profile.Done(index, started); ++index) {
        if (!profile.Selected(index)) {
            continue;
        }
        const std::string where = profile.RepeatHint(area, index);
        std::mt19937 rng(profile.ScenarioSeed(area, index));
        std::string plan;
        // The plan is still empty here, so a hang is reported by the repeat hint, whose seed and
        // index lead to the same draws.
        watchdog.Arm(where);
        const ScenarioResult result = scenario(rng, plan);
        watchdog.Disarm();
        ++scenarios;
        for (const Hit& hit : result.hits) {
            ++struck[FaultName(hit.fault)];
        }
        for (const std::string& note : result.notes) {
            ++notes[note];
        }
        for (const std::string& line : result.broken) {
            ++broken;
            ADD_FAILURE() << line << "\n  in " << where << "\n  plan: " << plan
                          << "\n  struck: " << DescribeHits(result.hits);
        }
    }
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::string faults;
    for (const auto& [name, count] : struck) {
        faults += (faults.empty() ? "" : ", ") + name + " " + std::to_string(count);
    }
    for (const auto& [note, count] : notes) {
        faults += "; " + note + ": " + std::to_string(count);
    }
    std::printf("[soak] %s: %d scenarios, %d invariants broken, %.1f s, %s; faults struck: %s\n",
                area.c_str(), scenarios, broken, seconds, profile.Describe().c_str(),
                faults.c_str());
    std::fflush(stdout);
}

std::vector<Strike> DrawStrikes(std::mt19937& rng, std::span<const SoakFault> menu, int lastRequest,
                                int count) {
    std::vector<Strike> strikes;
    bool losing = false;
    std::uniform_int_distribution<int> at(1, std::max(1, lastRequest));
    // The menu must hold at least one fault, as size() - 1 would wrap around for an empty one.
    std::uniform_int_distribution<std::size_t> pick(0, menu.size() - 1);
    // Ten tries per strike wanted, so a short request range cannot loop forever; the result may
    // then hold fewer than count. Asking for 4 strikes allows 40 tries.
    for (int attempt = 0; attempt < count * 10 && static_cast<int>(strikes.size()) < count;
         ++attempt) {
        const Strike strike{at(rng), menu[pick(rng)]};
        // Strikes at requests 4 and 6 are too close (2 < 3); 4 and 7 may stand together.
        const bool crowded = std::ranges::any_of(strikes, [&](const Strike& s) {
            return std::abs(s.atRequest - strike.atRequest) < kStrikeSpacing;
        });
        if (crowded || (losing && LosesLink(strike.fault))) {
            continue;
        }
        losing = losing || LosesLink(strike.fault);
        strikes.push_back(strike);
    }
    // They were drawn in random order; sorted, the plan reads in the order in which the requests
    // come.
    std::ranges::sort(strikes, {}, &Strike::atRequest);
    return strikes;
}

std::string DescribeStrikes(const std::vector<Strike>& strikes) {
    std::string text;
    for (const Strike& s : strikes) {
        text += (text.empty() ? "" : ", ") + std::string(FaultName(s.fault)) + " at request " +
                std::to_string(s.atRequest);
    }
    return text.empty() ? "no faults" : text;
}

std::string DescribeHits(const std::vector<Hit>& hits) {
    std::string text;
    for (const Hit& h : hits) {
        text += (text.empty() ? "" : ", ") + std::string(FaultName(h.fault)) + " on " +
                std::to_string(h.command.category) + "/" + std::to_string(h.command.code);
    }
    return text.empty() ? "nothing" : text;
}

// Give it the faults that struck, not those drawn: a strike planned beyond the last request sent
// loses no link.
int LossesIn(const std::vector<Hit>& hits) {
    return static_cast<int>(
        std::ranges::count_if(hits, [](const Hit& h) { return LosesLink(h.fault); }));
}

bool HitBy(const std::vector<Hit>& hits, SoakFault fault, sim::CommandId command) {
    return std::ranges::any_of(
        hits, [&](const Hit& h) { return h.fault == fault && h.command == command; });
}

} // namespace velmora::soak
