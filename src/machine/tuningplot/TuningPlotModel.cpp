/*
 * Keeps the history behind a live plot of one axis. OnFeedback stores each reply's record, and at
 * the chosen cadence Intake turns it into a row, drops the oldest row when the history is full and
 * tells the chart what to do. CursorReadout searches the same rows and notes the point's place,
 * from which later intakes work out when it has scrolled away. Changing the axis or period goes
 * through Clear, so rows of different axes or periods never mix.
 */
#include "machine/tuningplot/TuningPlotModel.h"

#include <algorithm>

namespace velmora::machine {
namespace {

constexpr std::int64_t kNanosecondsPerMs = 1'000'000;

struct CursorEntry {
    const char* label;
    std::size_t series;
};

// The numbers are series indices into a row's values, so they must follow any change to the series
// order.
constexpr std::array<CursorEntry, 10> kCursorEntries = {{
    {"LinPosCmd: ", 0},
    {"LinPosSrc: ", 3},
    {"LinPosErr: ", 4},
    {"PosInteg: ", 5},
    {"VelPosSrc: ", 6},
    {"VelLimited: ", 8},
    {"VelErr: ", 10},
    {"VelInteg: ", 11},
    {"Current: ", 13},
    {"SyncErr: ", 14},
}};

// printf's "%d" of a value truncated toward zero, and "%f".
QString TruncatedText(double value) {
    return IntegerText(static_cast<long long>(value));
}
QString RealText(double value) {
    return FixedText(value, 6);
}

} // namespace

void TuningPlotModel::SetAxis(int axis) {
    // Choosing the axis already shown returns here too, so the history is not lost.
    if (axis < 0 || axis >= static_cast<int>(std::tuple_size_v<AxisFeedback>) || axis == axis_) {
        return;
    }
    axis_ = axis;
    Clear();
}

void TuningPlotModel::SetPeriod(int periodMs) {
    if (std::ranges::find(kTuningPeriods, periodMs) == kTuningPeriods.end() ||
        periodMs == periodMs_) {
        return;
    }
    periodMs_ = periodMs;
    Clear();
}

// The tick count and the current sample stay, so a reply with the same time stamp is not taken
// again after clearing.
void TuningPlotModel::Clear() {
    ++clearCount_;
    sampleCount_ = 0;
    rows_.clear();
    frozen_ = false;
    readout_.clear();
}

std::optional<TuningIntake> TuningPlotModel::OnFeedback(const AxisFeedback& feedback) {
    // Done before the freeze test, so LatestSample keeps following the axis while the plot stands
    // still.
    latest_ = feedback[static_cast<std::size_t>(axis_)];
    if (frozen_) {
        return std::nullopt;
    }
    ++ticks_;
    // At 60 ms the divisor is 60 / 20 = 3, so every third counted tick passes. Each allowed period
    // is a multiple of 20 and so never gives a divisor of zero.
    if (ticks_ % static_cast<unsigned>(periodMs_ / kTuningTickMs) != 0 ||
        latest_.timeNs == current_.timeNs) {
        return std::nullopt;
    }
    return Intake();
}

TuningIntake TuningPlotModel::Intake() {
    const std::int64_t previous = sampleCount_ > 0 ? current_.timeNs : 0;
    current_ = latest_;
    // A gap of more than five periods (a pause, a lost link) or a stamp that went back (the
    // controller restarted) adds no time, so the times stay in order. Whole nanoseconds, so the
    // times are the stamps' differences exactly.
    std::int64_t dt = current_.timeNs - previous;
    // At a period of 60 ms the limit is 300 ms: a gap of exactly that still counts, a longer one
    // puts the row at the same time as the one before.
    if (dt > 5 * periodMs_ * kNanosecondsPerMs || dt < 0) {
        dt = 0;
    }
    ++sampleCount_;
    TuningIntake intake;
    intake.dropOldest = sampleCount_ > static_cast<int>(kTuningHistorySlots);
    intake.row.timeNs = rows_.empty() ? 0 : rows_.back().timeNs + dt;
    intake.row.values = TuningValues(current_);
    if (intake.dropOldest) {
        rows_.erase(rows_.begin());
    }
    rows_.push_back(intake.row);
    // Asked after sampleCount_ has grown, so the answer already includes the shift this row
    // causes.
    intake.cursorVisible = CursorShown();
    return intake;
}

// The point under the cursor leaves the plot's left edge once the history is full and that
// point has scrolled to slot 0.
bool TuningPlotModel::CursorVisible() const {
    const int full = static_cast<int>(kTuningHistorySlots);
    // Counts the rows dropped since the cursor was placed. Placed at slot 30 with 120 samples
    // taken, it shows up to sample 149; placed with only 40 taken, scrolling starts after sample
    // 100 and it shows up to 129.
    return sampleCount_ - std::max(cursorPlacementCount_, full) < cursorSlot_;
}

std::optional<QString> TuningPlotModel::CursorReadout(double t) {
    // The binary search needs rows in time order, which Intake ensures by never adding a negative
    // step.
    const auto first = std::ranges::lower_bound(rows_, t, std::less<>{},
                                                [](const TuningRow& r) { return r.Seconds(); });
    if (first == rows_.end()) {
        return std::nullopt;
    }
    cursorPlacementCount_ = sampleCount_;
    cursorSlot_ = static_cast<int>(first - rows_.begin());
    QString text;
    for (const CursorEntry& entry : kCursorEntries) {
        const double value = first->values[entry.series];
        text += QLatin1String(entry.label);
        text += TuningSeriesIsInteger(entry.series) ? TruncatedText(value) : RealText(value);
        text += QStringLiteral("    ");
    }
    readout_ = text;
    return text;
}

std::array<QString, kTuningFeedbackFields> TuningPlotModel::FeedbackTexts() const {
    const records::AxisTuningSample& s = current_;
    return {IntegerText(s.linPosCmd), IntegerText(s.linPosErr), RealText(s.velLimited),
            RealText(s.velErr),       RealText(s.posInteg),     RealText(s.velInteg),
            RealText(s.current),      IntegerText(s.linPosSrc), IntegerText(s.velPosSrc),
            IntegerText(s.syncErr)};
}

QByteArray TuningPlotModel::DataBytes(TuningDataFormat format) const {
    return TuningDataBytes(format, FileInfo(), rows_);
}

bool TuningPlotModel::SaveData(const QString& path, TuningDataFormat format, QString* error) const {
    return SaveTuningData(path, format, FileInfo(), rows_, error);
}

} // namespace velmora::machine
