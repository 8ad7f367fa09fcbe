#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora::machine {

// The Testing view's chart samples, kept for the whole run so that a view created again finds
// them: one sample counter (never reset) and, per chart, a window of the last samples with the
// counter value each was taken at. Views come and go; the history outlives them.
class ChartHistory {
public:
    enum class Chart { Position = 0, Velocity = 1, Current = 2 };
    static constexpr Chart kPosition = Chart::Position;
    static constexpr Chart kVelocity = Chart::Velocity;
    static constexpr Chart kCurrent = Chart::Current;
    static constexpr int kChartCount = 3;

    // Stores one status's samples at the present counter: while the counter is below a chart's
    // window the sample goes to that index, afterwards the window moves one place towards the
    // start and the sample goes last. The counter is not advanced here.
    void Store(const std::array<double, 3>& position, const std::array<double, 3>& velocity,
               const std::array<double, 4>& currentAndTemperature);
    void Advance() { ++counter_; }
    // The samples stop for a while (the view was closed, the link lost): one NaN sample at the
    // present counter, which the charts draw as a gap, so the next sample is not joined to the
    // last by a line that no motion drew. Nothing when the history is empty or already ends
    // in a gap.
    void Break();

    std::uint32_t Counter() const { return counter_; }
    // 40 for position and velocity, 30 for current and temperature.
    int Window(Chart chart) const;
    // 3 axes; the current chart also has the temperature as its fourth series.
    int SeriesCount(Chart chart) const;
    // The last Store found the window full: a drawn chart must be cleared and drawn again
    // from the whole kept window rather than get one point added.
    bool Scrolled(Chart chart) const;
    // The kept window, oldest first; empty before the first Store.
    std::span<const double> Xs(Chart chart) const;
    std::span<const double> Ys(Chart chart, int series) const;

private:
    static constexpr std::size_t kMaxWindow = 40;
    static constexpr std::size_t kMaxSeries = 4;

    struct ChartWindow {
        std::size_t size = 0; // 40 or 30
        std::size_t series = 0;
        std::size_t kept = 0;
        bool scrolled = false;
        std::array<double, kMaxWindow> xs{};
        std::array<std::array<double, kMaxWindow>, kMaxSeries> ys{};

        void Store(std::uint32_t counter, std::span<const double> values);
    };

    const ChartWindow& At(Chart chart) const { return windows_[static_cast<std::size_t>(chart)]; }

    std::uint32_t counter_ = 0;
    std::array<ChartWindow, kChartCount> windows_{{{40, 3}, {40, 3}, {30, 4}}};
};

} // namespace velmora::machine
