/*
 * Checks the log of measured moves: the table cells, the CSV, the traces kept for the plot and the
 * saved file. Two hand-made moves supply the data, one that finished with every figure set and one
 * that faulted with most of them missing, so both the full and the empty form of each column are
 * covered. Rows and traces have limits of their own, and the run number keeps counting when old
 * ones are dropped.
 */
#include "machine/tuning/TuningRunLog.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

const QDateTime kAt(QDate(2026, 12, 18), QTime(9, 30, 15));
// The zero and the very small gain pin down the number format: "0" without decimals, and "1e-05"
// in exponent form.
constexpr LoopGains kGains{160.0F, 0.5F, 40.0F, 0.0F, 1e-05F, 0.25F};

// A finished move of X, 100000 -> 120000 counts, that rang a little.
MeasuredMove Finished() {
    // Times are in seconds here and come out in milliseconds: 0.131 becomes "131 ms" in the table
    // and 131.000 in the CSV.
    MeasuredMove move;
    move.axis = 0;
    StepFigures& f = move.figures;
    f.from = 100000;
    f.target = 120000;
    f.band = 4;
    f.commandStart = 1.0;
    f.commandEnd = 1.2;
    f.moveTime = 0.2;
    f.settlingTime = 0.131;
    f.controllerSettled = 0.16;
    f.overshootCounts = 25;
    f.overshootPercent = 0.25;
    f.ringing = Ringing{18.0, 0.49, 4};
    f.peakFollowingError = 50;
    f.rmsFollowingError = 49.875;
    f.peakCurrent = 2.0;
    // Two lists of equal length, paired by index: the time of each error sample and its counts.
    move.errorMs = {0.0, 1.0, 2.0};
    move.errorCounts = {0.0, -3.0, -5.0};
    return move;
}

// A move of Z that faulted half-way: only its errors and its current.
MeasuredMove Faulted() {
    MeasuredMove move;
    move.axis = 2;
    // Figures not set here have no value, which is not the same as 0: the table shows "-" and the
    // CSV leaves the cell empty.
    StepFigures& f = move.figures;
    f.from = -10;
    f.target = -5000;
    f.band = 10;
    f.interrupted = true;
    f.end = LegEnd::Fault;
    f.peakFollowingError = 900;
    f.rmsFollowingError = 312.5;
    f.peakCurrent = 3.25;
    return move;
}

TEST(TuningRunLog, EachMeasuredMoveIsARowWithItsAxisGainsAndFigures) {
    TuningRunLog log;
    log.Add(kAt, kGains, Finished());
    // Empty braces give gains of 0, which are printed as numbers and not as missing.
    log.Add(kAt.addSecs(2), {}, Faulted());
    ASSERT_EQ(log.Runs().size(), 2U);
    EXPECT_EQ(
        TuningRunLog::Cells(log.Runs()[0]),
        (RunTableTexts{"1", "09:30:15", "X", "Kvp 160 Kvi 0.5 Kpp 40 Kpi 0 Kvff 1e-05 Kaff 0.25",
                       "200.0 ms", "131 ms within \u00B14 counts, controller 160 ms",
                       "+0.25 % (+25 counts)", "18.0 Hz, decay 0.49 a cycle",
                       "peak 50, RMS 49.9 counts", "2.00 A"}));
    EXPECT_EQ(TuningRunLog::Cells(log.Runs()[1]),
              (RunTableTexts{"2", "09:30:17", "Z", "Kvp 0 Kvi 0 Kpp 0 Kpi 0 Kvff 0 Kaff 0",
                             "did not finish (fault)", "-", "-", "-", "peak 900, RMS 312.5 counts",
                             "3.25 A"}));
    EXPECT_EQ(TuningRunLog::Headers()[3], QStringLiteral("Gains"));
    EXPECT_EQ(TuningRunLog::Headers()[4], QStringLiteral("Move time"));
}

// Numbers as the figures hold them, in the C locale; no figure is an empty cell.
TEST(TuningRunLog, CsvHasOneLinePerRunWithEveryFigure) {
    TuningRunLog log;
    log.Add(kAt, kGains, Finished());
    log.Add(kAt.addSecs(2), {}, Faulted());
    EXPECT_EQ(QString::fromUtf8(log.CsvBytes()),
              QStringLiteral(
                  "run,time,axis,Kvp,Kvi,Kpp,Kpi,Kvff,Kaff,from_counts,target_counts,band_counts,"
                  "finished,end,move_time_ms,settling_time_ms,controller_settled_ms,"
                  "overshoot_counts,overshoot_percent,ringing_hz,ringing_decay_per_cycle,"
                  "peak_following_error_counts,rms_following_error_counts,peak_current_a\r\n"
                  "1,2026-12-18 09:30:15,X,160,0.5,40,0,1e-05,0.25,100000,120000,4,1,settled,"
                  "200.000,131.000,160.000,25,0.250,18.000,0.490,50,49.875,2.000\r\n"
                  "2,2026-12-18 09:30:17,Z,0,0,0,0,0,0,-10,-5000,10,0,fault,,,,,,,,900,312.500,"
                  "3.250\r\n"));
}

TEST(TuningRunLog, KeepsTheLastFiveTracesLabelledWithTheirGains) {
    TuningRunLog log;
    // Seven runs leave the traces of runs 3 to 7. The first gain is ten times the run number, so
    // the label "Kvp 70" proves that run 7 kept its own gains.
    for (int i = 1; i <= 7; ++i) {
        log.Add(kAt, {static_cast<float>(i * 10), 0.5F, 40.0F, 0.0F, 0.0F, 0.0F}, Finished());
    }
    EXPECT_EQ(log.Runs().size(), 7U) << "every run stays in the table";
    ASSERT_EQ(log.Traces().size(), kRunLogTraces);
    EXPECT_EQ(log.Traces().front().run, 3);
    EXPECT_EQ(log.Traces().back().label,
              QStringLiteral("#7 X Kvp 70 Kvi 0.5 Kpp 40 Kpi 0 Kvff 0 Kaff 0"));
    EXPECT_EQ(log.Traces().back().counts, (std::vector<double>{0.0, -3.0, -5.0}));
    EXPECT_EQ(log.Traces().back().ms, (std::vector<double>{0.0, 1.0, 2.0}));
}

TEST(TuningRunLog, TheOldestRowGoesOnceTheTableIsFull) {
    TuningRunLog log;
    // The bound is inclusive, so one run more than the table holds is added. Run 1 goes and the
    // rest keep their numbers: the front is 2.
    for (std::size_t i = 0; i <= kRunLogRows; ++i) {
        log.Add(kAt, kGains, Faulted());
    }
    ASSERT_EQ(log.Runs().size(), kRunLogRows);
    EXPECT_EQ(log.Runs().front().number, 2);
    EXPECT_EQ(log.LastNumber(), static_cast<int>(kRunLogRows) + 1);
}

TEST(TuningRunLog, SaveWritesTheCsvAndAFailedSaveSaysWhyAndWritesNothing) {
    TuningRunLog log;
    log.Add(kAt, kGains, Finished());
    const test::TempDir dir;
    const QString path = dir.File(QStringLiteral("runs.csv"));
    QString error;
    ASSERT_TRUE(log.SaveCsv(path, &error)) << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), log.CsvBytes());

    // The folder "gone" does not exist, so the file cannot be created.
    const QString missing = dir.File(QStringLiteral("gone/runs.csv"));
    EXPECT_FALSE(log.SaveCsv(missing, &error));
    // Only the beginning is compared, since the reason after the colon comes from the system.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ") + missing + ": "))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(TuningRunLog::CsvFileName(kAt), QStringLiteral("tuning-runs-20261218-093015.csv"));
}

} // namespace
} // namespace velmora::machine
