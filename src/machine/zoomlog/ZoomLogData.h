#pragma once

// A zoom log read back: the eight signals of the reconstruction chart, one float per sample, in
// the order of the chart's series. Four samples per frame; the errors are reference minus
// feedback in single precision, as the servo computes them.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::machine {

enum class ZoomSignal : std::uint8_t {
    PositionReference = 0,
    PositionFeedback,
    PositionError,
    VelocityReference,
    VelocityFeedback,
    VelocityError,
    PositionIntegral,
    VelocityIntegral,
};
inline constexpr std::size_t kZoomSignalCount = 8;

struct ZoomSignalInfo {
    const char* title;       // the series' title in the legend and in saved text
    const char* checkBox;    // the caption of its axis check box
    const char* cursorLabel; // before its value in the cursor readout
    std::uint32_t rgb;       // 0xRRGGBB
};

const ZoomSignalInfo& ZoomSignalInfoOf(std::size_t signal);

struct ZoomLogData {
    std::array<std::vector<float>, kZoomSignalCount> series;

    // Samples per signal (every signal holds the same number).
    std::size_t Count() const { return series[0].size(); }
    const std::vector<float>& Signal(ZoomSignal s) const {
        return series[static_cast<std::size_t>(s)];
    }
};

// The sample under the cursor at x (the chart's x value under the pointer): x rounded half up,
// when it lies within 1 .. count - 1; nothing otherwise (the readout then keeps what it showed).
std::optional<std::size_t> ZoomCursorSample(double x, std::size_t count);

// The cursor readout: every signal's label and its value at the cursor's sample as "%.3f    ".
QString ZoomCursorText(std::span<const double, kZoomSignalCount> values);

// The values of data's signals at sample k (which must be below data.Count()).
std::array<double, kZoomSignalCount> ZoomValuesAt(const ZoomLogData& data, std::size_t k);

} // namespace velmora::machine
