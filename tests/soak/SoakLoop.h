#pragma once

// The loop every soak area shares: draw a scenario from its seed, run it under the hang
// watchdog, report each broken invariant as a test failure that names the seed and the plan,
// and print the area's figures at the end.

#include "soak/FaultTap.h"

#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace velmora::soak {

struct ScenarioResult {
    std::vector<std::string> broken; // one line per invariant broken
    std::vector<Hit> hits;           // the faults that struck
    std::vector<std::string> notes;  // what happened that breaks nothing, counted in the figures
};

// A scenario: rng is its own, plan is filled with what it will do before it starts (the
// watchdog names it).
using Scenario = std::function<ScenarioResult(std::mt19937& rng, std::string& plan)>;

void RunSoakArea(const std::string& area, const Scenario& scenario);

// count strikes at distinct requests 1 to lastRequest, at least three apart so that two single
// stalls never silence all attempts of one request; at most one of them loses the link.
std::vector<Strike> DrawStrikes(std::mt19937& rng, std::span<const SoakFault> menu, int lastRequest,
                                int count);
std::string DescribeStrikes(const std::vector<Strike>& strikes);
std::string DescribeHits(const std::vector<Hit>& hits);
int LossesIn(const std::vector<Hit>& hits);
bool HitBy(const std::vector<Hit>& hits, SoakFault fault, sim::CommandId command);

} // namespace velmora::soak
