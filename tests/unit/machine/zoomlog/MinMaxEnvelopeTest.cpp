// The min/max envelope a long zoom signal is charted with: short signals pass whole, every
// bucket's lowest and highest sample survive (so a one-sample spike always shows), the points
// stay in sample order within the bound, the ends of the signal are kept, and NaN bytes of a
// damaged log hide nothing.

#include "machine/zoomlog/MinMaxEnvelope.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace velmora::machine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<double> Indices(std::size_t n) {
    std::vector<double> xs(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = static_cast<double>(i);
    }
    return xs;
}

std::vector<double> AsDoubles(const std::vector<float>& values) {
    return {values.begin(), values.end()};
}

// The envelope's y at sample x; NaN when x is not one of its points.
double YAt(const EnvelopePoints& points, std::size_t x) {
    const auto at = std::find(points.xs.begin(), points.xs.end(), static_cast<double>(x));
    return at == points.xs.end() ? std::numeric_limits<double>::quiet_NaN()
                                 : points.ys[static_cast<std::size_t>(at - points.xs.begin())];
}

TEST(MinMaxEnvelope, ShortSignalsPassWhole) {
    struct Case {
        const char* name;
        std::vector<float> signal;
        std::size_t buckets;
    };
    const Case cases[] = {
        {"empty", {}, 4},
        {"one sample", {2.5F}, 4},
        {"exactly two per bucket", {1, -1, 3, 7, 0, 0, 5, 2}, 4},
        {"no buckets asked for", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0},
    };
    for (const Case& c : cases) {
        const EnvelopePoints points = MinMaxEnvelope(c.signal, c.buckets);
        EXPECT_EQ(points.xs, Indices(c.signal.size())) << c.name;
        EXPECT_EQ(points.ys, AsDoubles(c.signal)) << c.name;
    }
}

TEST(MinMaxEnvelope, KeepsEachBucketsMinimumAndMaximumInSampleOrder) {
    struct Case {
        const char* name;
        std::vector<float> signal;
        std::size_t buckets;
        std::vector<double> xs;
        std::vector<double> ys;
    };
    const Case cases[] = {
        // Two buckets of five: the falling first bucket gives its maximum before its minimum.
        {"max before min", {9, 8, 7, 6, 5, 0, 1, 2, 3, 4}, 2, {0, 4, 5, 9}, {9, 5, 0, 4}},
        // A flat bucket gives one point; the ends are added where no extreme lies on them.
        {"flat buckets", {3, 3, 3, 3, 3, 3, 3, 3, 3}, 3, {0, 3, 6, 8}, {3, 3, 3, 3}},
        {"ends added", {0, 5, -5, 0, 0, 0, 0, 0, 0}, 2, {0, 1, 2, 4, 8}, {0, 5, -5, 0, 0}},
        // A NaN leading a bucket hides neither its minimum nor its maximum.
        {"NaN first", {kNaN, 1, 9, -4, 2, 2, 2, 2}, 2, {0, 2, 3, 4, 7}, {kNaN, 9, -4, 2, 2}},
    };
    for (const Case& c : cases) {
        const EnvelopePoints points = MinMaxEnvelope(c.signal, c.buckets);
        EXPECT_EQ(points.xs, c.xs) << c.name;
        ASSERT_EQ(points.ys.size(), c.ys.size()) << c.name;
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            if (std::isnan(c.ys[i])) {
                EXPECT_TRUE(std::isnan(points.ys[i])) << c.name << " point " << i;
            } else {
                EXPECT_EQ(points.ys[i], c.ys[i]) << c.name << " point " << i;
            }
        }
    }
}

// A long noisy signal (an hour at four samples per millisecond is 14 million; a tenth will do)
// against a plain min and max per bucket.
TEST(MinMaxEnvelope, ALongSignalKeepsEveryBucketsExtremesAndItsSpikes) {
    constexpr std::size_t kSamples = 1'400'003; // not a multiple of the bucket count
    constexpr std::size_t kBuckets = 2000;
    std::vector<float> signal(kSamples);
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> jitter(-1.0F, 1.0F);
    for (std::size_t i = 0; i < kSamples; ++i) {
        signal[i] = std::sin(static_cast<float>(i) * 1e-4F) * 10.0F + jitter(noise);
    }
    // One-sample spikes, up and down, inside buckets and on their edges.
    const std::vector<std::pair<std::size_t, float>> spikes = {
        {54'321, 500.0F}, {700'001, -450.0F}, {699'999, 480.0F}, {kSamples - 2, -999.0F}};
    for (const auto& [at, value] : spikes) {
        signal[at] = value;
    }

    const EnvelopePoints points = MinMaxEnvelope(signal, kBuckets);
    ASSERT_EQ(points.xs.size(), points.ys.size());
    EXPECT_LE(points.xs.size(), EnvelopeCapacity(kBuckets));
    EXPECT_TRUE(std::is_sorted(points.xs.begin(), points.xs.end()));
    EXPECT_EQ(std::adjacent_find(points.xs.begin(), points.xs.end()), points.xs.end());
    EXPECT_EQ(points.xs.front(), 0.0);
    EXPECT_EQ(points.xs.back(), static_cast<double>(kSamples - 1));
    for (std::size_t i = 0; i < points.xs.size(); ++i) {
        ASSERT_EQ(points.ys[i], signal[static_cast<std::size_t>(points.xs[i])]) << "point " << i;
    }
    for (const auto& [at, value] : spikes) {
        EXPECT_EQ(YAt(points, at), static_cast<double>(value)) << "spike at " << at;
    }
    for (std::size_t b = 0; b < kBuckets; ++b) {
        const auto from = signal.begin() + static_cast<std::ptrdiff_t>(b * kSamples / kBuckets);
        const auto to = signal.begin() + static_cast<std::ptrdiff_t>((b + 1) * kSamples / kBuckets);
        const auto low = std::min_element(from, to);
        const auto high = std::max_element(from, to);
        EXPECT_EQ(YAt(points, static_cast<std::size_t>(low - signal.begin())),
                  static_cast<double>(*low))
            << "bucket " << b;
        EXPECT_EQ(YAt(points, static_cast<std::size_t>(high - signal.begin())),
                  static_cast<double>(*high))
            << "bucket " << b;
    }
}

} // namespace
} // namespace velmora::machine
