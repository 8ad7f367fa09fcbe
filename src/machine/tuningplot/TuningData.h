#pragma once

// The twenty signals of the tuning plot as numbers, and the files Save Data writes from them.
//
// Text is the plot's own layout: UTF-16 little-endian without a byte-order mark, every line
// ending in CR LF; three scale lines and a blank line, a units line, a names line, then one
// tab-separated row per point (time "%.6f", whole-number signals "%d" rounded half away from
// zero, the others "%.3f").
// Csv carries the same 21 columns for spreadsheets: UTF-8, comma-separated, lines ending in
// CR LF; first three lines that begin with "#" and say what was captured ("# axis: X",
// "# gains: Kvp 160 Kvi 0.5 Kpp 40 Kpi 0 Kvff 0 Kaff 0", "# period: 60 ms"), then one line of
// the names and the rows, numbers written as in Text. It has no scale lines and no units row,
// so every column below the names is numeric. The Text layout has no place for such lines.
//
// Times are whole nanoseconds since the first point and are written from them, so a time is
// never off by the rounding of a sum of floats ("57.100000", not "57.099999").

#include "link/records/AxisTuningSample.h"
#include "machine/tuningplot/LoopGains.h"

#include <QByteArray>
#include <QDateTime>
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

// What a file says of its capture besides the samples.
struct TuningFileInfo {
    TuningScales scales;
    int axis = 0; // 0..2: X, Y, Z
    LoopGains gains;
    int periodMs = 0; // the time between two samples asked for
};

// One stored point: its time since the first point and the twenty values in series order.
struct TuningRow {
    std::int64_t timeNs = 0;
    std::array<double, kTuningSeriesCount> values{};

    double Seconds() const { return static_cast<double>(timeNs) * 1e-9; }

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
// "%.6f" of ns nanoseconds in seconds, rounded to the microsecond half away from zero, worked
// out in whole numbers: 57'100'000'000 is "57.100000".
QString SecondsText(std::int64_t ns);

enum class TuningDataFormat : std::uint8_t { Text, Csv };

// Csv for a path ending in ".csv" (any case), Text otherwise.
TuningDataFormat TuningDataFormatOf(const QString& path);

// The name a save dialog suggests: "tuning-X-20261218-093015.txt" for the axis and the time.
QString TuningFileName(int axis, const QDateTime& at, QStringView suffix);

// The bytes of a saved data file; rows oldest first.
QByteArray TuningDataBytes(TuningDataFormat format, const TuningFileInfo& info,
                           std::span<const TuningRow> rows);

// Writes the file whole or not at all. False, with "Cannot write <path>: <reason>" in error when
// given, when it cannot; an existing file is then left as it was.
bool SaveTuningData(const QString& path, TuningDataFormat format, const TuningFileInfo& info,
                    std::span<const TuningRow> rows, QString* error = nullptr);

} // namespace velmora::machine
