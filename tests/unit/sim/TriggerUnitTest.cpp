// The simulated trigger unit on its own: each trigger mode makes the pulses it should over a
// second (one shot one, counted its count, periodic and continuous their rate), a generated
// pulse names the enabled signals but the seen ones, encoder indexes and the probe latch only
// when they fire and only when enabled, and the disable and clear actions.

#include "sim/TriggerUnit.h"

#include <gtest/gtest.h>

namespace velmora::sim {
namespace {

using records::SyncAction;
using records::TriggerMode;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::array<std::int32_t, 3> kPositions = {10, 20, 30};
constexpr std::array<std::int32_t, 3> kEncoders = {4, 5, 6};

records::SyncSettings Settings(std::uint32_t enableMask, TriggerMode mode, std::uint32_t hz,
                               std::uint32_t count, SyncAction action = SyncAction::Apply) {
    records::SyncSettings s;
    s.enableMask = enableMask;
    s.triggerMode = static_cast<std::uint16_t>(mode);
    s.triggerPeriod = 100'000'000 / hz;
    s.triggerCount = count;
    s.action = static_cast<std::uint16_t>(action);
    return s;
}

// Runs the unit for one second in servo ticks of half a millisecond.
void RunOneSecond(TriggerUnit& unit, std::int64_t fromNs) {
    for (std::int64_t t = fromNs; t <= fromNs + 1000 * kMs; t += kMs / 2) {
        unit.Advance(t, kPositions, kEncoders);
    }
}

TEST(TriggerUnitTest, EachModeMakesItsPulses) {
    struct Case {
        TriggerMode mode;
        std::uint32_t hz;
        std::uint32_t count;
        std::uint32_t made; // over one second, the first pulse at the apply
    };
    const Case cases[] = {
        {TriggerMode::None, 100, 5, 0},          {TriggerMode::OneShot, 100, 5, 1},
        {TriggerMode::Periodic, 100, 5, 101},    {TriggerMode::PeriodicCounted, 100, 5, 5},
        {TriggerMode::PeriodicCounted, 3, 9, 4}, {TriggerMode::Continuous, 100, 5, 1001},
    };
    for (const Case& c : cases) {
        TriggerUnit unit;
        unit.Write(Settings(1U << 5, c.mode, c.hz, c.count), 7 * kMs);
        RunOneSecond(unit, 7 * kMs);
        EXPECT_EQ(unit.Count(), c.made) << static_cast<int>(c.mode) << " at " << c.hz;
        const auto records = unit.Take(TriggerUnit::kQueueLimit);
        ASSERT_EQ(records.size(), c.made);
        if (!records.empty()) {
            EXPECT_EQ(records.front().time, 7U * kMs);
            EXPECT_EQ(records.front().position, kPositions);
            EXPECT_EQ(records.front().encoder, kEncoders);
        }
    }
}

TEST(TriggerUnitTest, APulseNamesTheEnabledSignalsButTheSeenOnes) {
    const std::uint32_t enabled = 0x3U | (1U << TriggerUnit::kProbeEnableBit) | (1U << 7) |
                                  (1U << TriggerUnit::kLinearIndexBit) | (1U << 25);
    TriggerUnit unit;
    unit.Write(Settings(enabled, TriggerMode::OneShot, 10, 0), 0);
    unit.Advance(kMs, kPositions, kEncoders);
    ASSERT_EQ(unit.Count(), 1U);
    EXPECT_EQ(unit.Last().sourceMask, 0x3U | (1U << 7) | (1U << 25));
}

TEST(TriggerUnitTest, IndexesAndTheProbeLatchWhenTheyFireAndAreEnabled) {
    struct Case {
        const char* name;
        bool probe; // a probe touch, else an index on Y
        std::uint32_t enabled;
        std::uint32_t latched; // source mask, 0 for none
    };
    const Case cases[] = {
        {"y linear index enabled", false, 1U << (TriggerUnit::kLinearIndexBit + 1),
         1U << (TriggerUnit::kLinearIndexBit + 1)},
        {"x index only", false, 1U << TriggerUnit::kLinearIndexBit, 0},
        {"probe sync", true, 1U << TriggerUnit::kProbeEnableBit,
         1U << TriggerUnit::kProbeSourceBit},
        {"the probe's source bit enables nothing", true, 1U << TriggerUnit::kProbeSourceBit, 0},
    };
    for (const Case& c : cases) {
        TriggerUnit unit;
        unit.Write(Settings(c.enabled, TriggerMode::None, 10, 0), 0);
        if (c.probe) {
            unit.ProbeTouched(3 * kMs, kPositions, kEncoders);
        } else {
            unit.IndexPassed(1, 3 * kMs, kPositions, kEncoders);
        }
        EXPECT_EQ(unit.Count(), c.latched != 0 ? 1U : 0U) << c.name;
        if (c.latched != 0) {
            EXPECT_EQ(unit.Last().sourceMask, c.latched) << c.name;
            EXPECT_EQ(unit.Last().time, 3U * kMs) << c.name;
        }
    }
}

TEST(TriggerUnitTest, DisableStopsThePulsesAndClearingKeepsTheSettings) {
    TriggerUnit unit;
    const records::SyncSettings applied = Settings(1U << 5, TriggerMode::Periodic, 1000, 0);
    unit.Write(applied, 0);
    unit.Advance(9 * kMs, kPositions, kEncoders);
    EXPECT_EQ(unit.Count(), 10U);
    unit.Write(Settings(1U << 5, TriggerMode::Periodic, 1000, 0, SyncAction::ClearCount), 9 * kMs);
    EXPECT_EQ(unit.Count(), 0U);
    EXPECT_EQ(unit.Settings(), applied);
    EXPECT_TRUE(unit.Applied());
    unit.Advance(19 * kMs, kPositions, kEncoders);
    EXPECT_EQ(unit.Count(), 10U);
    unit.Write(Settings(1U << 5, TriggerMode::Periodic, 1000, 0, SyncAction::Disable), 19 * kMs);
    unit.Advance(100 * kMs, kPositions, kEncoders);
    EXPECT_EQ(unit.Count(), 10U);
    EXPECT_FALSE(unit.Applied());
    unit.ProbeTouched(101 * kMs, kPositions, kEncoders);
    EXPECT_EQ(unit.Count(), 10U);
}

} // namespace
} // namespace velmora::sim
