#include "machine/testing/ChartHistory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::machine {
namespace {

using Chart = ChartHistory::Chart;

// One status's samples: every value tells its sample (n) and its series (s) apart, 10n + s.
void StoreSample(ChartHistory& history) {
    const double base = 10.0 * history.Counter();
    history.Store({base, base + 1, base + 2}, {base, base + 1, base + 2},
                  {base, base + 1, base + 2, base + 3});
    history.Advance();
}

std::vector<double> Values(std::span<const double> values) {
    return {values.begin(), values.end()};
}

std::vector<double> Range(int first, int count, double scale = 1.0, double offset = 0.0) {
    std::vector<double> out;
    for (int i = first; i < first + count; ++i) {
        out.push_back(scale * i + offset);
    }
    return out;
}

// Each chart keeps its own window: the sample that fills it is stored in place, the next one
// drops the oldest and keeps the stored x values of the rest (the whole window is redrawn).
TEST(ChartHistoryTest, WindowFillsInPlaceThenScrollsKeepingStoredXValues) {
    struct Case {
        Chart chart;
        int window;
        int series;
    };
    const Case cases[] = {
        {ChartHistory::kPosition, 40, 3},
        {ChartHistory::kVelocity, 40, 3},
        {ChartHistory::kCurrent, 30, 4},
    };
    for (const Case& c : cases) {
        ChartHistory history;
        EXPECT_EQ(history.Window(c.chart), c.window);
        EXPECT_EQ(history.SeriesCount(c.chart), c.series);
        EXPECT_TRUE(history.Xs(c.chart).empty());
        for (int n = 0; n < c.window; ++n) {
            StoreSample(history);
        }
        EXPECT_FALSE(history.Scrolled(c.chart)) << c.window;
        EXPECT_EQ(Values(history.Xs(c.chart)), Range(0, c.window));

        StoreSample(history); // the window + 1st status
        EXPECT_TRUE(history.Scrolled(c.chart)) << c.window;
        EXPECT_EQ(Values(history.Xs(c.chart)), Range(1, c.window));
        for (int s = 0; s < c.series; ++s) {
            EXPECT_EQ(Values(history.Ys(c.chart, s)), Range(1, c.window, 10.0, s)) << s;
        }
        EXPECT_TRUE(history.Ys(c.chart, c.series).empty());

        StoreSample(history);
        EXPECT_EQ(history.Xs(c.chart).front(), 2.0);
        EXPECT_EQ(history.Xs(c.chart).back(), static_cast<double>(c.window + 1));
    }
}

// Store takes the sample at the present counter; only Advance moves it on. The current chart
// scrolls ten samples before the other two.
TEST(ChartHistoryTest, StoreDoesNotAdvanceAndChartsScrollAtTheirOwnWindow) {
    ChartHistory history;
    history.Store({1, 2, 3}, {4, 5, 6}, {7, 8, 9, 10});
    history.Store({11, 12, 13}, {14, 15, 16}, {17, 18, 19, 20});
    EXPECT_EQ(history.Counter(), 0U);
    EXPECT_EQ(Values(history.Xs(ChartHistory::kPosition)), (std::vector<double>{0}));
    EXPECT_EQ(Values(history.Ys(ChartHistory::kCurrent, 3)), (std::vector<double>{20}));

    for (int n = 0; n < 31; ++n) {
        StoreSample(history);
    }
    EXPECT_EQ(history.Counter(), 31U);
    EXPECT_TRUE(history.Scrolled(ChartHistory::kCurrent));
    EXPECT_FALSE(history.Scrolled(ChartHistory::kPosition));
    EXPECT_EQ(history.Xs(ChartHistory::kCurrent).size(), 30U);
    EXPECT_EQ(history.Xs(ChartHistory::kPosition).size(), 31U);
    EXPECT_EQ(history.Ys(ChartHistory::kCurrent, 3).back(), 303.0);
}

// A pause in the samples (the view closed, the link lost) leaves one NaN sample, drawn as a gap:
// the samples on either side are not joined. A second break adds nothing, nor one before any
// sample.
TEST(ChartHistoryTest, APauseInTheSamplesLeavesOneGap) {
    ChartHistory history;
    history.Break();
    EXPECT_EQ(history.Counter(), 0U);
    StoreSample(history);
    StoreSample(history);
    history.Break();
    history.Break();
    StoreSample(history);
    for (const Chart chart : {ChartHistory::kPosition, ChartHistory::kCurrent}) {
        EXPECT_EQ(Values(history.Xs(chart)), Range(0, 4));
        for (int series = 0; series < history.SeriesCount(chart); ++series) {
            const std::vector<double> ys = Values(history.Ys(chart, series));
            ASSERT_EQ(ys.size(), 4U);
            EXPECT_EQ(ys[1], 10.0 + series);
            EXPECT_TRUE(std::isnan(ys[2])) << series;
            EXPECT_EQ(ys[3], 30.0 + series);
        }
    }
}

} // namespace
} // namespace velmora::machine
