/*
 * Turns tuning samples into rows of twenty numbers and rows into the bytes of a Text or Csv file.
 * TuningValues fixes the series order, and the name, unit and whole-number tables are read by the
 * same index. TuningDataBytes builds the whole file as one string from header lines and RowLine,
 * then encodes it as UTF-16 or UTF-8; SaveTuningData hands those bytes to the file writer. Numbers
 * go through to_chars, so the process's locale cannot change a decimal point.
 */
#include "machine/tuningplot/TuningData.h"

#include "fileio/WholeFile.h"

#include <charconv>
#include <cmath>

namespace velmora::machine {

// The position in this table is the series index. A new or moved series must change the units,
// kInteger and the list in TuningValues in the same way, and also the indices the plot model uses
// for its cursor text.
const std::array<std::string_view, kTuningSeriesCount> kTuningSeriesNames = {
    "LinPosCmd", "CmdVel",     "CmdAcc",  "LinPosSrc", "LinPosErr", "PosInteg",   "VelPosSrc",
    "VelRef",    "VelLimited", "VelLpf",  "VelErr",    "VelInteg",  "PwmDutyCmd", "Current",
    "SyncErr",   "Stopped",    "Settled", "TpSync",    "TpHalt",    "TpTripped"};

const std::array<std::string_view, kTuningSeriesCount> kTuningSeriesUnits = {
    "lin",   "rev/s", "rev/s/s", "lin",  "lin", "lin*s", "rot",  "rev/s", "rev/s", "rev/s",
    "rev/s", "rev",   "%",       "amps", "lin", "bool",  "bool", "bool",  "bool",  "bool"};

namespace {

// True at 0, 3, 4, 6 and 14, the positions and errors in counts, and at 15 to 19, the flags.
constexpr std::array<bool, kTuningSeriesCount> kInteger = {
    true,  false, false, true,  true, false, true, false, false, false,
    false, false, false, false, true, true,  true, true,  true,  true};

double Flag(bool set) {
    return set ? 1.0 : 0.0;
}

// 1 / divisor, or 0 while the divisor is unknown (a define block not read yet gives zeros).
double Inverse(double divisor) {
    return divisor == 0.0 ? 0.0 : 1.0 / divisor;
}

// As with Inverse, an unknown denominator gives 0, so the file never shows "inf" or "nan" for a
// scale that has not been read.
float Ratio(float numerator, float denominator) {
    return denominator == 0.0F ? 0.0F : numerator / denominator;
}

// Each line holds a factor and its inverse. With 4000 rotary counts and a lead of 5 mm, usr2rot is
// 800.000000 and rot2usr is 0.001250; usr2rev is then 0.200000 and rev2usr 5.000000.
QString ScaleLines(const TuningScales& scales) {
    const double lin = scales.linearResolution;
    const float lead = scales.leadInUse;
    const auto rot = static_cast<float>(scales.rotaryResolution);
    const auto line = [](const char* to, double value, const char* from, double inverse) {
        return QStringLiteral("%1\t%2\t\t%3\t%4\r\n")
            .arg(QLatin1String(to), FixedText(value, 6), QLatin1String(from),
                 FixedText(inverse, 6));
    };
    return line("usr2lin", lin, "lin2usr", Inverse(lin)) +
           line("usr2rot", Ratio(rot, lead), "rot2usr", Ratio(lead, rot)) +
           line("usr2rev", Inverse(lead), "rev2usr", lead) + QStringLiteral("\r\n");
}

// Brackets go around the series cells only; the first cell is written as given, which is why the
// units line passes "(s)" with its own.
QString HeaderLine(const std::array<std::string_view, kTuningSeriesCount>& cells, QStringView first,
                   QStringView separator, bool bracketed) {
    QString line = first.toString();
    for (const std::string_view cell : cells) {
        const QString text = QString::fromLatin1(cell.data(), static_cast<qsizetype>(cell.size()));
        line += separator;
        line += bracketed ? QLatin1Char('(') + text + QLatin1Char(')') : text;
    }
    return line + QStringLiteral("\r\n");
}

QString RowLine(const TuningRow& row, QStringView separator) {
    QString line = SecondsText(row.timeNs);
    for (std::size_t series = 0; series < kTuningSeriesCount; ++series) {
        const double value = row.values[series];
        line += separator;
        // The column's kind decides the format, not the value, so a real signal that happens to be
        // whole still gets three decimals.
        line += kInteger[series] ? IntegerText(std::llround(value)) : FixedText(value, 3);
    }
    return line + QStringLiteral("\r\n");
}

QChar AxisLetter(int axis) {
    return QLatin1Char(static_cast<char>('X' + axis));
}

QString CaptureLines(const TuningFileInfo& info) {
    // The period takes a separate arg call because the multi-argument form accepts only strings;
    // %3 is the one placeholder left by then.
    return QStringLiteral("# axis: %1\r\n# gains: %2\r\n# period: %3 ms\r\n")
        .arg(AxisLetter(info.axis), LoopGainsText(info.gains))
        .arg(info.periodMs);
}

QByteArray Utf16LittleEndian(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    // Writes each 16-bit code unit low byte first, whatever the machine's own byte order. A
    // character outside the basic plane passes through as its two surrogate units.
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFFU));
        bytes.append(static_cast<char>(c.unicode() >> 8U));
    }
    return bytes;
}

} // namespace

bool TuningSeriesIsInteger(std::size_t series) {
    // The range test comes first, so an index past the last series gives false instead of reading
    // beyond the table.
    return series < kTuningSeriesCount && kInteger[series];
}

std::array<double, kTuningSeriesCount> TuningValues(const records::AxisTuningSample& s) {
    using S = records::AxisTuningSample;
    const auto d = [](auto field) { return static_cast<double>(field); };
    // The list is positional: each entry must stand at the index its name has in
    // kTuningSeriesNames.
    return {d(s.linPosCmd),
            d(s.cmdVel),
            d(s.cmdAcc),
            d(s.linPosSrc),
            d(s.linPosErr),
            d(s.posInteg),
            d(s.velPosSrc),
            d(s.velRef),
            d(s.velLimited),
            d(s.velLpf),
            d(s.velErr),
            d(s.velInteg),
            d(s.pwmDutyCmd),
            d(s.current),
            d(s.syncErr),
            Flag((s.loopFlags & S::kLoopMoving) == 0),
            Flag((s.loopFlags & S::kLoopSettled) != 0),
            Flag((s.triggerFlags & S::kTriggerSync) != 0),
            Flag((s.triggerFlags & S::kTriggerHalt) != 0),
            Flag((s.triggerFlags & S::kTriggerTripped) != 0)};
}

QString FixedText(double value, int decimals) {
    std::array<char, 400> text{}; // room for the largest double with its decimals
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                                       std::chars_format::fixed, decimals);
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

QString IntegerText(long long value) {
    // The longest value, the most negative 64-bit number, takes 20 characters with its sign.
    std::array<char, 24> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), written.ptr - text.data());
}

QString SecondsText(std::int64_t ns) {
    constexpr std::uint64_t kNsPerUs = 1000;
    constexpr std::uint64_t kUsPerSecond = 1'000'000;
    // Magnitudes in unsigned arithmetic, so the most negative stamp has one too.
    const std::uint64_t magnitude =
        ns < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(ns) : static_cast<std::uint64_t>(ns);
    // Adding half a microsecond before the division rounds the magnitude half up: 1499 ns gives 1
    // and 1500 ns gives 2. As the sign is added later, negative times round away from zero too.
    const std::uint64_t us = (magnitude + kNsPerUs / 2) / kNsPerUs;
    const QString fraction = IntegerText(static_cast<long long>(us % kUsPerSecond));
    // The minus depends on the rounded value, so -400 ns is "0.000000" and not "-0.000000". The
    // fraction is padded to six digits: 1'002'000'000 ns leaves 2000 us and becomes "1.002000".
    return (ns < 0 && us != 0 ? QStringLiteral("-") : QString()) +
           IntegerText(static_cast<long long>(us / kUsPerSecond)) + QLatin1Char('.') +
           QString(6 - fraction.size(), QLatin1Char('0')) + fraction;
}

QString TuningFileName(int axis, const QDateTime& at, QStringView suffix) {
    return QStringLiteral("tuning-%1-%2.%3")
        .arg(AxisLetter(axis), at.toString(QStringLiteral("yyyyMMdd-HHmmss")), suffix);
}

TuningDataFormat TuningDataFormatOf(const QString& path) {
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? TuningDataFormat::Csv
                                                                      : TuningDataFormat::Text;
}

QByteArray TuningDataBytes(TuningDataFormat format, const TuningFileInfo& info,
                           std::span<const TuningRow> rows) {
    // Csv uses the axis, gains and period from info but not the scales; Text uses only the scales.
    if (format == TuningDataFormat::Csv) {
        const QString comma = QStringLiteral(",");
        QString text = CaptureLines(info) + HeaderLine(kTuningSeriesNames, u"time", comma, false);
        for (const TuningRow& row : rows) {
            text += RowLine(row, comma);
        }
        return text.toUtf8();
    }
    const QString tab = QStringLiteral("\t");
    QString text = ScaleLines(info.scales);
    text += HeaderLine(kTuningSeriesUnits, u"(s)", tab, true);
    text += HeaderLine(kTuningSeriesNames, u"time", tab, false);
    for (const TuningRow& row : rows) {
        text += RowLine(row, tab);
    }
    return Utf16LittleEndian(text);
}

bool SaveTuningData(const QString& path, TuningDataFormat format, const TuningFileInfo& info,
                    std::span<const TuningRow> rows, QString* error) {
    // The writer's reason goes into a local string, so error may be null and is left untouched on
    // success.
    QString reason;
    if (fileio::WriteWholeFile(path, TuningDataBytes(format, info, rows), &reason)) {
        return true;
    }
    if (error != nullptr) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    }
    return false;
}

} // namespace velmora::machine
