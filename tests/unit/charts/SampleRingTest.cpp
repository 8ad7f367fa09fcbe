/*
 * Checks a ring of fixed capacity through pushes, erasures and clears, comparing what it holds,
 * oldest first, with plain vectors. Filled rings contain 1, 2, 3 and so on, so a value tells which
 * push it came from. Contents are read through the size and the index operator, so a wrong start
 * or wrap shows up as a wrong order.
 */
#include "app/charts/SampleRing.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using velmora::charts::SampleRing;

std::vector<int> Contents(const SampleRing<int>& ring) {
    std::vector<int> values;
    for (std::size_t i = 0; i < ring.Size(); ++i) {
        values.push_back(ring[i]);
    }
    return values;
}

SampleRing<int> Filled(std::size_t capacity, int count) {
    SampleRing<int> ring(capacity);
    for (int i = 1; i <= count; ++i) {
        ring.Push(i);
    }
    return ring;
}

TEST(SampleRing, KeepsTheNewestCapacitySamplesOldestFirst) {
    SampleRing<int> ring(3);
    // Push returns true only when it had to drop the oldest sample, so it stays false until three
    // are held.
    EXPECT_FALSE(ring.Push(1));
    EXPECT_FALSE(ring.Push(2));
    EXPECT_FALSE(ring.Push(3));
    EXPECT_TRUE(ring.Push(4)); // drops 1
    EXPECT_TRUE(ring.Push(5)); // drops 2
    EXPECT_EQ(Contents(ring), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ring.Size(), 3U);
    EXPECT_EQ(ring.Back(), 5);
}

TEST(SampleRing, WrapsManyTimesWithoutLosingOrder) {
    const SampleRing<int> ring = Filled(100, 1050);
    ASSERT_EQ(ring.Size(), 100U);
    for (std::size_t i = 0; i < ring.Size(); ++i) {
        // Of 1050 pushes the last 100 remain, so the oldest is 1050 - 100 + 1 = 951.
        EXPECT_EQ(ring[i], 951 + static_cast<int>(i));
    }
}

TEST(SampleRing, ErasesAnyPointAndMovesLaterOnesDown) {
    struct Case {
        const char* name;
        int pushed; // into a ring of 4, so 6 pushes have wrapped
        std::size_t erased;
        std::vector<int> expected;
    };
    // The erased index counts from the oldest sample, not from a storage slot. Six pushes leave 3,
    // 4, 5, 6, so index 2 removes the 5.
    const Case cases[] = {
        {"oldest", 3, 0, {2, 3}},
        {"middle", 3, 1, {1, 3}},
        {"newest", 3, 2, {1, 2}},
        {"oldest after wrap", 6, 0, {4, 5, 6}},
        {"middle after wrap", 6, 2, {3, 4, 6}},
    };
    for (const Case& c : cases) {
        SampleRing<int> ring = Filled(4, c.pushed);
        EXPECT_TRUE(ring.Erase(c.erased)) << c.name;
        EXPECT_EQ(Contents(ring), c.expected) << c.name;
        // The erasure must have freed a place: in the wrapped cases the size goes from 4 to 3 and
        // back to 4, with nothing dropped.
        ring.Push(99);
        EXPECT_EQ(ring.Back(), 99) << c.name;
        EXPECT_EQ(ring.Size(), c.expected.size() + 1) << c.name;
    }
}

TEST(SampleRing, RefusesToEraseMissingPoints) {
    SampleRing<int> ring = Filled(4, 2);
    // Two samples have indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(ring.Erase(2));
    ring.Clear();
    EXPECT_TRUE(ring.Empty());
    EXPECT_FALSE(ring.Erase(0));
}

TEST(SampleRing, ScrollsByDroppingTheOldestThenAdding) {
    // The tuning plot's step once full: delete point 0, then add the new sample.
    SampleRing<int> ring = Filled(3, 3);
    for (int next = 4; next <= 10; ++next) {
        ASSERT_TRUE(ring.Erase(0));
        EXPECT_FALSE(ring.Push(next));
    }
    EXPECT_EQ(Contents(ring), (std::vector<int>{8, 9, 10}));
}

TEST(SampleRing, ClearedRingStartsAgainAndZeroCapacityHoldsOne) {
    SampleRing<int> ring = Filled(3, 5);
    ring.Clear();
    ring.Push(7);
    EXPECT_EQ(Contents(ring), (std::vector<int>{7}));

    SampleRing<int> tiny(0);
    EXPECT_EQ(tiny.Capacity(), 1U);
    tiny.Push(1);
    EXPECT_TRUE(tiny.Push(2));
    EXPECT_EQ(Contents(tiny), (std::vector<int>{2}));
}

} // namespace
