/*
 * Keeps the latest chart samples in fixed arrays that fill from the front and then slide. Store
 * writes one sample into the three windows at the shared counter; Advance has to follow, or the
 * next sample gets the same counter value. Break takes both steps itself to leave a NaN gap.
 * Readers get spans over the filled part.
 */
#include "machine/testing/ChartHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::machine {

void ChartHistory::ChartWindow::Store(std::uint32_t counter, std::span<const double> values) {
    const auto x = static_cast<double>(counter);
    // With size 40, counter 39 takes the last free place; counter 40 is the first to shift,
    // dropping the oldest sample and writing at index 39.
    scrolled = counter >= size;
    std::size_t at = counter;
    if (scrolled) {
        // Every series moves one place towards the start; the new sample goes last.
        std::shift_left(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(size), 1);
        for (std::size_t s = 0; s < series; ++s) {
            std::shift_left(ys[s].begin(), ys[s].begin() + static_cast<std::ptrdiff_t>(size), 1);
        }
        at = size - 1;
    }
    xs[at] = x;
    for (std::size_t s = 0; s < series; ++s) {
        ys[s][at] = values[s];
    }
    kept = at + 1;
}

void ChartHistory::Store(const std::array<double, 3>& position,
                         const std::array<double, 3>& velocity,
                         const std::array<double, 4>& currentAndTemperature) {
    windows_[0].Store(counter_, position);
    windows_[1].Store(counter_, velocity);
    windows_[2].Store(counter_, currentAndTemperature);
}

void ChartHistory::Break() {
    const ChartWindow& last = windows_[0];
    // Store fills the three windows together, so the first position series answers for all of
    // them.
    if (last.kept == 0 || std::isnan(last.ys[0][last.kept - 1])) {
        return;
    }
    constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
    Store({kGap, kGap, kGap}, {kGap, kGap, kGap}, {kGap, kGap, kGap, kGap});
    Advance();
}

int ChartHistory::Window(Chart chart) const {
    return static_cast<int>(At(chart).size);
}

int ChartHistory::SeriesCount(Chart chart) const {
    return static_cast<int>(At(chart).series);
}

bool ChartHistory::Scrolled(Chart chart) const {
    return At(chart).scrolled;
}

// The span looks into the window itself, so a later Store changes what it shows.
std::span<const double> ChartHistory::Xs(Chart chart) const {
    const ChartWindow& window = At(chart);
    return std::span<const double>(window.xs).first(window.kept);
}

std::span<const double> ChartHistory::Ys(Chart chart, int series) const {
    const ChartWindow& window = At(chart);
    if (series < 0 || static_cast<std::size_t>(series) >= window.series) {
        return {};
    }
    return std::span<const double>(window.ys[static_cast<std::size_t>(series)]).first(window.kept);
}

} // namespace velmora::machine
