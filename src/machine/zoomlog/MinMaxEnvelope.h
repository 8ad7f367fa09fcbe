#pragma once

// A long signal on a chart a few thousand pixels wide. The chart is handed, for each of a fixed
// number of buckets of consecutive samples, the bucket's lowest and highest sample in sample
// order: a line through those points covers every value the bucket holds, so a one-sample spike
// is never lost, and the chart holds a few thousand points however long the signal. The first
// and the last sample are kept too, so the chart spans the whole signal. A signal short enough is
// handed over whole.

#include <cstddef>
#include <span>
#include <vector>

namespace velmora::machine {

// Points of a chart series: x the sample index, y its value.
struct EnvelopePoints {
    std::vector<double> xs;
    std::vector<double> ys;
};

// At most this many points come out of MinMaxEnvelope(signal, buckets).
constexpr std::size_t EnvelopeCapacity(std::size_t buckets) {
    return 2 * buckets + 2;
}

// Every sample when the signal holds at most 2 x buckets of them (or buckets is 0); otherwise,
// per bucket, its minimum and its maximum (one point when they are the same sample), x rising.
// NaN samples (bytes of a damaged log) are passed over unless a bucket holds nothing else.
EnvelopePoints MinMaxEnvelope(std::span<const float> signal, std::size_t buckets);

} // namespace velmora::machine
