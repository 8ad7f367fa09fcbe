/*
 * Holds the fixed names and colours of the eight signals and turns a chart position into a readout
 * line. An x value becomes a sample index in ZoomCursorSample, the index becomes eight values in
 * ZoomValuesAt, and those become text in ZoomCursorText. All of them rely on kSignals, ZoomSignal
 * and the series array sharing one order.
 */
#include "machine/zoomlog/ZoomLogData.h"

#include <cmath>

namespace velmora::machine {
namespace {
constexpr std::array<ZoomSignalInfo, kZoomSignalCount> kSignals{{
    {"Pos Ref", "Position Reference", "Pos Ref: ", 0xFF0000},
    {"Pos Fdbk", "Position Feedback", "Pos Fdbk: ", 0x008000},
    {"Pos Err", "Position Error", "Pos Err: ", 0x00FF40},
    {"Vel Ref", "Velocity Reference", "Vel Ref: ", 0x808080},
    {"Vel Fdbk", "Velocity Feedback", "Vel Fdbk: ", 0x0000FF},
    {"Vel Err", "Velocity Error", "Vel Err: ", 0xFF8000},
    {"Pos Integral", "Position Integral", "Pos Integral: ", 0x804040},
    {"Vel Integral", "Velocity Integral", "Vel Integral: ", 0xFF8080},
}};
} // namespace

const ZoomSignalInfo& ZoomSignalInfoOf(std::size_t signal) {
    // at() throws std::out_of_range for an index of 8 or more.
    return kSignals.at(signal);
}

std::optional<std::size_t> ZoomCursorSample(double x, std::size_t count) {
    const double k = std::trunc(x + 0.5);
    // Written as a negation so that NaN is refused too. With count 10, x = 9.4 gives sample 9 and
    // 9.5 gives 10, which is refused before the cast.
    if (!(k >= 1.0) || k >= static_cast<double>(count)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(k);
}

QString ZoomCursorText(std::span<const double, kZoomSignalCount> values) {
    QString text;
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        text +=
            QString::fromLatin1(kSignals[i].cursorLabel) + QString::asprintf("%.3f    ", values[i]);
    }
    return text;
}

std::array<double, kZoomSignalCount> ZoomValuesAt(const ZoomLogData& data, std::size_t k) {
    std::array<double, kZoomSignalCount> values{};
    for (std::size_t i = 0; i < kZoomSignalCount; ++i) {
        values[i] = static_cast<double>(data.series[i][k]);
    }
    return values;
}

} // namespace velmora::machine
