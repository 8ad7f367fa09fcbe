/*
 * Thins a long signal to the lowest and highest sample of each equal index range, in one pass, and
 * adds the two end samples where no extreme falls on them.
 */
#include "machine/zoomlog/MinMaxEnvelope.h"

#include <algorithm>
#include <cmath>

namespace velmora::machine {

EnvelopePoints MinMaxEnvelope(std::span<const float> signal, std::size_t buckets) {
    EnvelopePoints out;
    const std::size_t n = signal.size();
    const auto add = [&](std::size_t i) {
        out.xs.push_back(static_cast<double>(i));
        out.ys.push_back(static_cast<double>(signal[i]));
    };
    if (buckets == 0 || n <= 2 * buckets) {
        out.xs.reserve(n);
        out.ys.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            add(i);
        }
        return out;
    }
    out.xs.reserve(EnvelopeCapacity(buckets));
    out.ys.reserve(EnvelopeCapacity(buckets));
    for (std::size_t b = 0; b < buckets; ++b) {
        // Every bucket holds at least two samples, as n > 2 x buckets.
        const std::size_t from = b * n / buckets;
        // Multiplying before dividing spreads the remainder: 10 samples in 3 buckets split at 0,
        // 3, 6 and 10, with no gap or overlap.
        const std::size_t to = (b + 1) * n / buckets;
        std::size_t low = from;
        // A comparison with NaN is false, so a NaN taken as the starting low or high would never
        // be replaced.
        while (low + 1 < to && std::isnan(signal[low])) {
            ++low;
        }
        std::size_t high = low;
        for (std::size_t i = low + 1; i < to; ++i) {
            // Strict comparisons keep the earliest of equal samples, so a flat bucket leaves low
            // equal to high and gives one point.
            if (signal[i] < signal[low]) {
                low = i;
            } else if (signal[i] > signal[high]) {
                high = i;
            }
        }
        const std::size_t first = std::min(low, high);
        const std::size_t second = std::max(low, high);
        if (b == 0 && first != 0) {
            add(0);
        }
        add(first);
        if (second != first) {
            add(second);
        }
        if (b + 1 == buckets && second != n - 1) {
            add(n - 1);
        }
    }
    return out;
}

} // namespace velmora::machine
