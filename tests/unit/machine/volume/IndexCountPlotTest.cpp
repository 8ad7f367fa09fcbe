// The points the Check Index Count dialog draws from an axis's ring: which ring positions, in
// what order, with which labels, for partly filled, full and impossible records.

#include "machine/volume/IndexCountPlot.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

// A ring whose every position holds a different count, so a point tells where it was read.
records::IndexCountRecord Ring(std::uint32_t count, std::uint32_t next) {
    records::IndexCountRecord record;
    record.count = count;
    record.next = next;
    for (std::size_t i = 0; i < record.ring.size(); ++i) {
        // The cast comes before the subtraction so that position 0 holds -3; subtracting from the
        // unsigned product would wrap around. Position 1 holds 9997 and position 63 holds 629997.
        record.ring[i] = static_cast<std::int32_t>(i * 10000) - 3;
    }
    return record;
}

// Half-open range: Positions(0, 5) gives 0 to 4. from must not exceed to, since the unsigned
// difference sizes the vector.
std::vector<std::size_t> Positions(std::size_t from, std::size_t to) {
    std::vector<std::size_t> out(to - from);
    std::iota(out.begin(), out.end(), from);
    return out;
}

// Takes a by value, so the second run is appended to a copy. It spells out a wrapped ring as its
// older stretch followed by its newer one.
std::vector<std::size_t> Concat(std::vector<std::size_t> a, const std::vector<std::size_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct RingCase {
    std::string name;
    std::uint32_t count;
    std::uint32_t next;
    std::vector<std::size_t> positions; // ring positions of the points, in drawing order
};

TEST(IndexCountPlot, PointsAreTheRecordedCountsOldestFirstNumberedFromOne) {
    // A partly filled ring is read from position 0 whatever next says. A full one starts at next,
    // its oldest count, and wraps: next 10 gives 10 to 63, then 0 to 9. If next lies outside 0 to
    // 63, a full ring is read from position 0. A count above 64 cannot be real and gives no points
    // at all.
    const std::vector<RingCase> cases = {
        {"five counts", 5, 5, Positions(0, 5)},
        {"one count", 1, 1, {0}},
        {"partial ring ignores the write position", 5, 40, Positions(0, 5)},
        {"63 counts", 63, 63, Positions(0, 63)},
        {"full ring, next 10", 64, 10, Concat(Positions(10, 64), Positions(0, 10))},
        {"full ring, next 0", 64, 0, Positions(0, 64)},
        {"full ring, next 63", 64, 63, Concat({63}, Positions(0, 63))},
        {"full ring, next 64 read as stored", 64, 64, Positions(0, 64)},
        {"full ring, next far outside read as stored", 64, 0xFFFFFFFF, Positions(0, 64)},
        {"no counts", 0, 0, {}},
        {"more counts than the ring", 65, 3, {}},
        {"count far beyond the ring", 0x80000000, 0, {}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const records::IndexCountRecord record = Ring(c.count, c.next);
        const IndexCountPlot plot = PlotIndexCounts(1, record);
        std::vector<std::int32_t> counts;
        std::vector<QString> labels;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            counts.push_back(record.ring[c.positions[i]]);
            // Labels number the points in drawing order, not by ring position: with next 10, the
            // count at position 10 is labelled 1.
            labels.push_back(QString::number(i + 1));
        }
        std::vector<std::int32_t> plottedCounts;
        std::vector<QString> plottedLabels;
        for (const IndexCountPoint& point : plot.points) {
            plottedCounts.push_back(point.count);
            plottedLabels.push_back(point.label);
            // The drawn value is the deviation from the plot's own mean, while point.count keeps
            // the raw count.
            EXPECT_DOUBLE_EQ(point.value, point.count - plot.mean);
        }
        EXPECT_EQ(plottedCounts, counts);
        EXPECT_EQ(plottedLabels, labels);
        // The readout is present exactly when there are points, so the impossible records leave it
        // empty too.
        EXPECT_EQ(plot.readout.isEmpty(), counts.empty());
    }
}

TEST(IndexCountPlot, FullRingNextTenLabelsTheWrapAt55) {
    const IndexCountPlot plot = PlotIndexCounts(0, Ring(64, 10));
    ASSERT_EQ(plot.points.size(), 64U);
    // The mean of 0 to 63 is 31.5, and 31.5 times 10000 is 315000. The first point therefore lies
    // at 99997 - 314997 = -215000.
    const double mean = 315000.0 - 3.0; // positions 0 to 63 hold 10000 i - 3
    EXPECT_EQ(plot.points[0], (IndexCountPoint{99997.0 - mean, 99997, QStringLiteral("1")}));
    EXPECT_EQ(plot.points[53], (IndexCountPoint{629997.0 - mean, 629997, QStringLiteral("54")}));
    // Positions 10 to 63 supply the first 54 points, so the 55th is the first one read after the
    // wrap, from position 0.
    EXPECT_EQ(plot.points[54], (IndexCountPoint{-3.0 - mean, -3, QStringLiteral("55")}));
    EXPECT_EQ(plot.points[63], (IndexCountPoint{89997.0 - mean, 89997, QStringLiteral("64")}));
}

// A steady index with a slip of a few counts: the plot shows the slip at its size around zero,
// the readout the counts themselves.
TEST(IndexCountPlot, ASmallSlipShowsAsItsDeviationFromTheMean) {
    records::IndexCountRecord record;
    // next can stay at its default because four counts leave the ring partly filled.
    record.count = 4;
    record.ring[0] = 412345;
    record.ring[1] = 412345;
    record.ring[2] = 412342;
    record.ring[3] = 412348;
    const IndexCountPlot plot = PlotIndexCounts(0, record);
    ASSERT_EQ(plot.points.size(), 4U);
    // The slips of -3 and +3 cancel, which leaves the mean at exactly 412345 and makes the
    // expected deviations whole numbers.
    EXPECT_DOUBLE_EQ(plot.mean, 412345.0);
    const std::vector<double> expected = {0.0, 0.0, -3.0, 3.0};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(plot.points[i].value, expected[i]) << i;
    }
    EXPECT_EQ(plot.readout, QStringLiteral("Deviation from the mean 412345.0 counts; lowest "
                                           "412342 (-3.0), highest 412348 (+3.0)"));
}

TEST(IndexCountPlot, EachAxisHasItsTitleSeriesAndColour) {
    struct AxisCase {
        std::size_t axis;
        const char* title;
        std::uint32_t rgb;
    };
    for (const AxisCase& c : {AxisCase{0, "Check Index Count for Axis X", 0xFF0000},
                              AxisCase{1, "Check Index Count for Axis Y", 0x008000},
                              AxisCase{2, "Check Index Count for Axis Z", 0x0000FF}}) {
        const IndexCountPlot plot = PlotIndexCounts(c.axis, Ring(3, 3));
        EXPECT_EQ(plot.title, QLatin1String(c.title));
        EXPECT_EQ(IndexCountTitle(c.axis), QLatin1String(c.title));
        EXPECT_EQ(plot.series, c.axis);
        // The series number doubles as the index into the colour table, so the order of that table
        // must follow the axes.
        EXPECT_EQ(kIndexCountColours.at(plot.series), c.rgb);
        EXPECT_EQ(plot.points.size(), 3U);
    }
}

} // namespace
} // namespace velmora::machine
