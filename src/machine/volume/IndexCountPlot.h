#pragma once

// What the Check Index Count dialog draws for one axis: its title, the series of the axis, and
// the recorded counts as points, oldest first, each labelled with its number. A point's value
// is the count's deviation from the mean of the counts: an index that slips by 3 counts in
// 400000 shows as a step of 3, not a flat line; the counts themselves are in the readout.

#include "link/records/IndexCountRecord.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmora::machine {

// The chart's series in their order; the dialog shows one axis in the series of that axis.
inline constexpr std::size_t kIndexCountSeries = 3;
// Series colours as RGB (0xRRGGBB): X red, Y green, Z blue.
inline constexpr std::array<std::uint32_t, kIndexCountSeries> kIndexCountColours = {
    0xFF0000, 0x008000, 0x0000FF};

struct IndexCountPoint {
    double value = 0.0; // count - mean
    std::int32_t count = 0;
    QString label;

    bool operator==(const IndexCountPoint&) const = default;
};

struct IndexCountPlot {
    QString title;
    std::size_t series = 0; // the axis: 0 X, 1 Y, 2 Z; drawn in kIndexCountColours[series]
    std::vector<IndexCountPoint> points;
    double mean = 0.0;
    // "Deviation from the mean 412345.3 counts; lowest 412342 (-3.3), highest 412347 (+1.7)";
    // empty without points.
    QString readout;
};

// "Check Index Count for Axis X" (Y, Z).
QString IndexCountTitle(std::size_t axis);

// The points of an axis's record. A partly filled ring (1 to 63 counts) is read from position 0;
// a full ring oldest first, from the next write position round to the one before it. A full
// ring whose next write position lies outside the ring has no oldest point: it is read from
// position 0 as stored. No counts, or more than the ring holds, give no points. axis is 0 to 2.
IndexCountPlot PlotIndexCounts(std::size_t axis, const records::IndexCountRecord& record);

} // namespace velmora::machine
