/*
 * Keeps a window of samples per series with the oldest in slot 0. samples_ goes on counting after
 * the window is full, and the x of slot 0 is derived from it: after 45 samples, slots 0 to 39
 * stand for x 5 to 44.
 */
#include "machine/zoom/ZoomLivePlot.h"

#include <algorithm>

namespace velmora::machine {

void ZoomLivePlot::Clear() {
    values_ = {};
    samples_ = 0;
}

void ZoomLivePlot::Add(const std::array<double, kSeries>& values) {
    for (std::size_t i = 0; i < kSeries; ++i) {
        auto& line = values_[i];
        if (samples_ < kPoints) {
            line[samples_] = values[i];
        } else {
            std::shift_left(line.begin(), line.end(), 1);
            line.back() = values[i];
        }
    }
    // Raised only after the loop, so that all three series put this sample in the same slot.
    ++samples_;
}

std::vector<ZoomPlotPoint> ZoomLivePlot::Points(std::size_t series) const {
    std::vector<ZoomPlotPoint> points;
    if (series >= kSeries) {
        return points;
    }
    const std::size_t first = FirstX();
    for (std::size_t slot = 0; slot < Stored(); ++slot) {
        points.push_back({static_cast<double>(first + slot), values_[series][slot]});
    }
    return points;
}

std::optional<std::array<double, ZoomLivePlot::kSeries>> ZoomLivePlot::At(std::int64_t x) const {
    const auto first = static_cast<std::int64_t>(FirstX());
    // Compared as signed numbers, so a negative x is turned away instead of wrapping. After 45
    // samples, x 4 gives nothing and x 5 gives slot 0.
    if (x < first || x >= first + static_cast<std::int64_t>(Stored())) {
        return std::nullopt;
    }
    const auto slot = static_cast<std::size_t>(x - first);
    return std::array<double, kSeries>{values_[0][slot], values_[1][slot], values_[2][slot]};
}

} // namespace velmora::machine
