#pragma once

// The twenty signals of the tuning plot as numbers, and the files Save Data writes from them.
//
// Text is the plot's own layout: UTF-16 little-endian without a byte-order mark, every line
// ending in CR LF; three scale lines and a blank line, a units line, a names line, then one
// tab-separated row per point (time "%.6f", whole-number signals "%d" rounded half away from
// zero, the others "%.3f").
// Csv carries the same 21 columns for spreadsheets: UTF-8, comma-separated, lines ending in
// CR LF, one header line of the names and then the rows, numbers written as in Text. It has no
// scale lines and no units row, so every column below the header is numeric.

#include "link/records/AxisTuningSample.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::machine {

inline constexpr std::size_t kTuningSeriesCount = 20;

// Converts the selected axis's counts to user units in the Text file's scale lines.
struct TuningScales {
    std::uint32_t linearResolution = 0; // linear counts per mm (define block)
    std::uint32_t rotaryResolution = 0; // rotary counts per revolution (define block)
    float leadInUse = 0.0F;             // mm per revolution
};

// One stored point: its time in seconds and the twenty values in series order.
struct TuningRow {
    double time = 0.0;
    std::array<double, kTuningSeriesCount> values{};

    bool operator==(const TuningRow&) const = default;
};

// The series' names and units in series order, as the files head their columns.
extern const std::array<std::string_view, kTuningSeriesCount> kTuningSeriesNames;
extern const std::array<std::string_view, kTuningSeriesCount> kTuningSeriesUnits;

// True for the signals written as whole numbers (positions, errors in counts and the flags).
bool TuningSeriesIsInteger(std::size_t series);

// The twenty values of a sample in series order: the fields widened to double, then Stopped
// (1 while the moving bit is clear), Settled, TpSync, TpHalt and TpTripped as 0 or 1.
std::array<double, kTuningSeriesCount> TuningValues(const records::AxisTuningSample& sample);

// printf's "%.Nf" and "%d" in the C locale whatever the process's locale is.
QString FixedText(double value, int decimals);
QString IntegerText(long long value);

enum class TuningDataFormat : std::uint8_t { Text, Csv };

// The bytes of a saved data file; rows oldest first.
QByteArray TuningDataBytes(TuningDataFormat format, const TuningScales& scales,
                           std::span<const TuningRow> rows);

// Writes the file whole or not at all. False, with "Cannot write <path>: <reason>" in error when
// given, when it cannot; an existing file is then left as it was.
bool SaveTuningData(const QString& path, TuningDataFormat format, const TuningScales& scales,
                    std::span<const TuningRow> rows, QString* error = nullptr);

} // namespace velmora::machine
