#pragma once

// The run table of the Tuning view: a row for every move of the view that was measured (a Go,
// a leg of its cycle; never Find Volume, a fault clearing or a jog, which are not measured), with
// the time, the axis, the gains it ran with and its figures; the position error traces of the
// last runs, to be overlaid labelled with their gains; and the table as CSV. This is how an
// engineer compares "before" and "after" a change of gains.

#include "machine/stepresponse/MoveAnalysis.h"
#include "machine/tuningplot/LoopGains.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <deque>
#include <vector>

namespace velmora::machine {

// Rows kept (the oldest goes first) and error traces kept for the overlay.
inline constexpr std::size_t kRunLogRows = 1000;
inline constexpr std::size_t kRunLogTraces = 5;

struct TuningRun {
    int number = 0; // 1 for the first run of the view, counting on
    QDateTime at;   // when it was measured
    int axis = 0;
    LoopGains gains; // the axis's gains in the controller's read copy then
    StepFigures figures;
};

struct ErrorTrace {
    int run = 0;
    // "#3 X Kvp 160 Kvi 0.5 Kpp 40 Kpi 0 Kvff 0 Kaff 0"
    QString label;
    std::vector<double> ms;     // after the command start
    std::vector<double> counts; // LinPosErr
};

// The table's columns: Run, Time, Axis, Gains, then the six step figures.
inline constexpr std::size_t kRunTableColumns = 4 + kStepFigureFields;
using RunTableTexts = std::array<QString, kRunTableColumns>;

class TuningRunLog {
public:
    void Add(const QDateTime& at, const LoopGains& gains, MeasuredMove move);

    const std::deque<TuningRun>& Runs() const { return runs_; }
    const std::deque<ErrorTrace>& Traces() const { return traces_; }
    // Counts every run added, so a table can tell which rows it has not shown yet.
    int LastNumber() const { return lastNumber_; }

    static RunTableTexts Headers();
    static RunTableTexts Cells(const TuningRun& run);

    // UTF-8, comma-separated, lines ending in CR LF: a line of column names, then one line per
    // run, oldest first; numbers in the C locale, an empty cell for a figure the run has none of.
    QByteArray CsvBytes() const;
    // The name an export suggests: "tuning-runs-20261218-093015.csv".
    static QString CsvFileName(const QDateTime& at);
    // Writes the CSV whole or not at all. False, with "Cannot write <path>: <reason>" in error
    // when given, when it cannot; an existing file is then left as it was.
    bool SaveCsv(const QString& path, QString* error = nullptr) const;

private:
    std::deque<TuningRun> runs_;
    std::deque<ErrorTrace> traces_;
    int lastNumber_ = 0;
};

} // namespace velmora::machine
