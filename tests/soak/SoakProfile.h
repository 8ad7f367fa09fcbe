#pragma once

// How long the fault soak runs and from which seed. The short profile (the default, what ctest
// runs) is a fixed number of scenarios per area from a fixed seed; the long one, for a run by
// hand, keeps drawing scenarios until its time is up:
//
//   VELMORA_SOAK=long            the long profile
//   VELMORA_SOAK_SECONDS=N       its length for all four areas together (default 600)
//   VELMORA_SOAK_SEED=N          the run's seed (long profile default: drawn and printed)
//   VELMORA_SOAK_SCENARIO=N      only scenario N of each area (to repeat one that failed)
//
// Every scenario draws its faults from its own seed, made from the run's seed, the area and its
// number, so a failure names everything needed to repeat it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace velmora::soak {

class SoakProfile {
public:
    static SoakProfile FromEnvironment();

    bool LongRun() const { return longRun_; }
    std::uint32_t Seed() const { return seed_; }
    // Whether an area that began at started stops before its scenario index (from 0): its count
    // or its time is used up.
    bool Done(int index, std::chrono::steady_clock::time_point started) const;
    // Whether scenario index runs (all do, unless one was chosen).
    bool Selected(int index) const { return !only_ || index == *only_; }
    std::uint32_t ScenarioSeed(const std::string& area, int index) const;
    // The environment that repeats scenario index of area.
    std::string RepeatHint(const std::string& area, int index) const;
    std::string Describe() const;

private:
    bool longRun_ = false;
    std::uint32_t seed_ = 0;
    int scenarios_ = 0;
    std::chrono::seconds perArea_{0};
    std::optional<int> only_;
};

// The number of scenarios per area in the short profile.
inline constexpr int kShortScenarios = 12;
// The short profile's fixed seed.
inline constexpr std::uint32_t kShortSeed = 20261215;

} // namespace velmora::soak
