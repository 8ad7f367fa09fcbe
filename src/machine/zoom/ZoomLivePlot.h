#pragma once

// The zoom tuning chart's history: the last 40 samples of position, velocity and current (mA),
// each at the x of its sample number since the dialog opened.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::machine {

struct ZoomPlotPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(ZoomPlotPoint, ZoomPlotPoint) = default;
};

class ZoomLivePlot {
public:
    static constexpr std::size_t kPoints = 40;
    static constexpr std::size_t kSeries = 3; // position, velocity, current

    void Clear();
    // One sample of the three signals at x = Samples(); the oldest drops out beyond 40.
    void Add(const std::array<double, kSeries>& values);
    // Samples added since the last Clear.
    std::size_t Samples() const { return samples_; }
    // The stored points of one series, oldest first.
    std::vector<ZoomPlotPoint> Points(std::size_t series) const;
    // The three values of the stored sample at x; nothing when it is not (or no longer) stored.
    std::optional<std::array<double, kSeries>> At(std::int64_t x) const;

private:
    std::size_t Stored() const { return samples_ < kPoints ? samples_ : kPoints; }
    std::size_t FirstX() const { return samples_ - Stored(); }

    std::array<std::array<double, kPoints>, kSeries> values_{};
    std::size_t samples_ = 0;
};

} // namespace velmora::machine
