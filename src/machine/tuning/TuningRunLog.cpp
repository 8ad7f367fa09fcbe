/*
 * Turns each measured move into a numbered row and a labelled error trace, then renders the kept
 * rows as table texts or as CSV. Add is the one place that changes the log; the table and CSV
 * functions read what it stored or work on the run they are given. Table cells and CSV cells are
 * built separately, so a new figure has to be added to both paths.
 */
#include "machine/tuning/TuningRunLog.h"

#include "fileio/WholeFile.h"
#include "machine/tuningplot/TuningData.h"

#include <algorithm>
#include <utility>

namespace velmora::machine {
namespace {

QChar AxisLetter(int axis) {
    // Axis 0 gives X, 1 gives Y and 2 gives Z; nothing checks the range, so the caller must pass a
    // valid axis.
    return QLatin1Char(static_cast<char>('X' + axis));
}

QString EndText(LegEnd end) {
    switch (end) {
    case LegEnd::Settled:
        return QStringLiteral("settled");
    case LegEnd::NextMove:
        return QStringLiteral("next move");
    case LegEnd::Fault:
        return QStringLiteral("fault");
    case LegEnd::TimeUp:
        return QStringLiteral("time up");
    }
    // Reached only by a value outside the enumerators, which leaves the CSV cell empty.
    return {};
}

QString Fixed(const std::optional<double>& value, int decimals) {
    return value ? FixedText(*value, decimals) : QString();
}

// Takes seconds, so 0.0125 becomes 12.5 ms, written with three decimals. A missing time stays an
// empty cell and cannot be mistaken for a measured zero.
QString Ms(const std::optional<double>& seconds) {
    return seconds ? FixedText(*seconds * 1000.0, 3) : QString();
}

// Names and cells are matched by position alone: adding, removing or moving an entry here needs
// the same change in CsvLine.
const QStringList kCsvColumns = {
    QStringLiteral("run"),
    QStringLiteral("time"),
    QStringLiteral("axis"),
    QStringLiteral("Kvp"),
    QStringLiteral("Kvi"),
    QStringLiteral("Kpp"),
    QStringLiteral("Kpi"),
    QStringLiteral("Kvff"),
    QStringLiteral("Kaff"),
    QStringLiteral("from_counts"),
    QStringLiteral("target_counts"),
    QStringLiteral("band_counts"),
    QStringLiteral("finished"),
    QStringLiteral("end"),
    QStringLiteral("move_time_ms"),
    QStringLiteral("settling_time_ms"),
    QStringLiteral("controller_settled_ms"),
    QStringLiteral("overshoot_counts"),
    QStringLiteral("overshoot_percent"),
    QStringLiteral("ringing_hz"),
    QStringLiteral("ringing_decay_per_cycle"),
    QStringLiteral("peak_following_error_counts"),
    QStringLiteral("rms_following_error_counts"),
    QStringLiteral("peak_current_a"),
};

QString CsvLine(const TuningRun& run) {
    const StepFigures& f = run.figures;
    const LoopGains& g = run.gains;
    const QStringList cells = {
        IntegerText(run.number),
        run.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        QString(AxisLetter(run.axis)),
        ShortestText(g.kvp),
        ShortestText(g.kvi),
        ShortestText(g.kpp),
        ShortestText(g.kpi),
        ShortestText(g.kvff),
        ShortestText(g.kaff),
        IntegerText(f.from),
        IntegerText(f.target),
        IntegerText(f.band),
        IntegerText(f.interrupted ? 0 : 1),
        EndText(f.end),
        Ms(f.moveTime),
        Ms(f.settlingTime),
        Ms(f.controllerSettled),
        f.overshootCounts ? IntegerText(*f.overshootCounts) : QString(),
        Fixed(f.overshootPercent, 3),
        f.ringing ? FixedText(f.ringing->frequencyHz, 3) : QString(),
        f.ringing ? FixedText(f.ringing->decayPerCycle, 3) : QString(),
        IntegerText(f.peakFollowingError),
        FixedText(f.rmsFollowingError, 3),
        FixedText(f.peakCurrent, 3),
    };
    // Cells are joined without quoting, so no cell may contain a comma, a quote or a line break.
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

// Numbers keep counting when old rows drop out: after run 1001 the rows are 2 to 1001 and the
// traces 997 to 1001.
void TuningRunLog::Add(const QDateTime& at, const LoopGains& gains, MeasuredMove move) {
    ++lastNumber_;
    // Making room before the push keeps the deque from ever exceeding its limit.
    if (runs_.size() == kRunLogRows) {
        runs_.pop_front();
    }
    runs_.push_back({lastNumber_, at, move.axis, gains, move.figures});
    if (traces_.size() == kRunLogTraces) {
        traces_.pop_front();
    }
    // The trace vectors are moved out of the by-value parameter, which is why the row above takes
    // its axis and figures first.
    traces_.push_back({lastNumber_,
                       QStringLiteral("#%1 %2 %3")
                           .arg(lastNumber_)
                           .arg(AxisLetter(move.axis), LoopGainsText(gains)),
                       std::move(move.errorMs), std::move(move.errorCounts)});
}

RunTableTexts TuningRunLog::Headers() {
    RunTableTexts texts = {QStringLiteral("Run"), QStringLiteral("Time"), QStringLiteral("Axis"),
                           QStringLiteral("Gains")};
    // The first four columns are fixed, so figure i lands in column 4 + i; Cells uses the same
    // offset.
    for (std::size_t i = 0; i < kStepFigureFields; ++i) {
        texts[4 + i] = StepFigureLabel(static_cast<StepFigureField>(i));
    }
    return texts;
}

RunTableTexts TuningRunLog::Cells(const TuningRun& run) {
    RunTableTexts texts = {IntegerText(run.number), run.at.toString(QStringLiteral("HH:mm:ss")),
                           QString(AxisLetter(run.axis)), LoopGainsText(run.gains)};
    const auto figures = StepFigureTexts(run.figures);
    std::copy(figures.begin(), figures.end(), texts.begin() + 4);
    return texts;
}

QByteArray TuningRunLog::CsvBytes() const {
    // The column names are written even when there are no runs.
    QString text = kCsvColumns.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const TuningRun& run : runs_) {
        text += CsvLine(run);
    }
    return text.toUtf8();
}

// Resolution is one second, so two exports within the same second get the same suggested name.
QString TuningRunLog::CsvFileName(const QDateTime& at) {
    return QStringLiteral("tuning-runs-%1.csv").arg(at.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool TuningRunLog::SaveCsv(const QString& path, QString* error) const {
    // Collected locally because the caller may pass no error string; on success the caller's
    // string is left untouched.
    QString reason;
    if (fileio::WriteWholeFile(path, CsvBytes(), &reason)) {
        return true;
    }
    if (error != nullptr) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
    }
    return false;
}

} // namespace velmora::machine
