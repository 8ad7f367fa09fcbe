/*
 * Mirrors a run log kept elsewhere into a table and an overlaid error chart. Show compares the
 * log's last number with shownNumber_ and, when they differ, trims old rows, appends new ones and
 * has ShowTraces rebuild the chart. It also keeps the log's address, which Export reads later, so
 * the log must stay alive for as long as the button can be clicked.
 */
#include "app/views/tuning/TuningRunsPanel.h"

#include "app/widgets/SavePathDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <qcustomplot.h>

namespace velmora::app {
namespace {

// A run keeps its colour while it is overlaid (by its number), whichever others come and go.
constexpr std::array<QRgb, machine::kRunLogTraces> kTraceColours = {0x1F77B4, 0xD62728, 0x2CA02C,
                                                                    0xFF7F0E, 0x9467BD};

// The modulo gives any five consecutive runs five different colours: run 7 takes index 2, the
// green, and run 12 takes it again once run 7 is out of a five-run overlay.
QColor TraceColour(int run) {
    return QColor(kTraceColours[static_cast<std::size_t>(run) % kTraceColours.size()]);
}

} // namespace

TuningRunsPanel::TuningRunsPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Runs"), parent), table_(new QTableWidget(this)),
      overlay_(new QCustomPlot(this)),
      export_(new QPushButton(QStringLiteral("Export CSV..."), this)) {
    setObjectName(QStringLiteral("groupRuns"));
    // Room for a few rows and a readable overlay with its legend of five runs.
    setMinimumHeight(300);
    setToolTip(QStringLiteral("A row for every move of this view that was measured, with the gains "
                              "it ran with; the position error of the last %1 runs overlaid.")
                   .arg(machine::kRunLogTraces));

    const machine::RunTableTexts headers = machine::TuningRunLog::Headers();
    table_->setObjectName(QStringLiteral("tableRuns"));
    table_->setColumnCount(static_cast<int>(headers.size()));
    table_->setHorizontalHeaderLabels(QStringList(headers.begin(), headers.end()));
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    table_->horizontalHeader()->setStretchLastSection(true);

    overlay_->setObjectName(QStringLiteral("chartRunErrors"));
    overlay_->setMinimumSize(300, 200);
    overlay_->xAxis->setLabel(QStringLiteral("ms after the command start"));
    overlay_->yAxis->setLabel(QStringLiteral("LinPosErr (counts)"));
    // The legend under the plot, where it hides no trace.
    overlay_->legend->setVisible(true);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    overlay_->legend->setFont(small);
    overlay_->legend->setBorderPen(Qt::NoPen);
    // Adding the legend to this grid takes it out of the inset layout inside the plot area. Row 1
    // lies below the axes, and its tiny stretch factor, which must be above zero, leaves nearly
    // all spare height to the plot.
    auto* legendRow = new QCPLayoutGrid;
    overlay_->plotLayout()->addElement(1, 0, legendRow);
    legendRow->addElement(0, 0, overlay_->legend);
    overlay_->plotLayout()->setRowStretchFactor(1, 0.001);
    overlay_->xAxis->setLabelFont(small);
    overlay_->yAxis->setLabelFont(small);

    export_->setObjectName(QStringLiteral("buttonExportRuns"));
    export_->setAutoDefault(false);
    // Stays greyed until Show finds at least one run in the log.
    export_->setEnabled(false);
    connect(export_, &QPushButton::clicked, this, &TuningRunsPanel::Export);

    auto* views = new QSplitter(Qt::Horizontal, this);
    views->addWidget(table_);
    views->addWidget(overlay_);
    views->setStretchFactor(0, 1);
    views->setStretchFactor(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(export_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(views, 1);
    layout->addLayout(buttons);
}

// The address is kept before the early return, so Export has a log even when no row needs adding.
void TuningRunsPanel::Show(const machine::TuningRunLog& log) {
    log_ = &log;
    if (log.LastNumber() == shownNumber_) {
        return;
    }
    const std::deque<machine::TuningRun>& runs = log.Runs();
    // The rows the log let go are the oldest, at the top.
    const int kept = static_cast<int>(runs.size());
    // Counts new runs by number, which relies on the numbers rising by one per run. With rows 1 to
    // 50 shown and the log now holding 4 to 53, added is 3, the table is cut to 47 rows and 3 are
    // appended. If more runs came than the log kept, the minimum caps added at kept, so every old
    // row goes and the whole log is written.
    const int added = std::min(log.LastNumber() - shownNumber_, kept);
    while (table_->rowCount() > kept - added) {
        table_->removeRow(0);
    }
    for (auto run = runs.end() - added; run != runs.end(); ++run) {
        const int row = table_->rowCount();
        table_->insertRow(row);
        const machine::RunTableTexts cells = machine::TuningRunLog::Cells(*run);
        for (std::size_t column = 0; column < cells.size(); ++column) {
            // The table takes ownership of each item, and removeRow deletes it.
            table_->setItem(row, static_cast<int>(column), new QTableWidgetItem(cells[column]));
        }
    }
    // Set only after the rows are in, since the count of added rows is taken from the old value.
    shownNumber_ = log.LastNumber();
    table_->resizeColumnsToContents();
    table_->scrollToBottom();
    export_->setEnabled(kept > 0);
    ShowTraces(log);
}

// Rebuilds the overlay from nothing. Clearing the graphs also drops their legend entries, and
// addGraph enters each new one in the legend under the trace's label.
void TuningRunsPanel::ShowTraces(const machine::TuningRunLog& log) {
    overlay_->clearGraphs();
    for (const machine::ErrorTrace& trace : log.Traces()) {
        QCPGraph* graph = overlay_->addGraph();
        graph->setName(trace.label);
        graph->setPen(QPen(TraceColour(trace.run), 1.5));
        // The final true tells the plot that the keys are already in ascending order, so it skips
        // sorting; trace.ms must therefore rise with time.
        graph->setData(QVector<double>(trace.ms.begin(), trace.ms.end()),
                       QVector<double>(trace.counts.begin(), trace.counts.end()), true);
    }
    overlay_->rescaleAxes();
    // Queued, so several requests before the event loop runs again end in one repaint.
    overlay_->replot(QCustomPlot::rpQueuedReplot);
}

// Writes the log itself, not the table's cells. A cancelled dialog ends quietly, a failed write
// shows the log's error text, and Saved is emitted only after SaveCsv succeeds.
void TuningRunsPanel::Export() {
    if (log_ == nullptr) {
        return;
    }
    const auto path = AskSavePath(this, QStringLiteral("Export CSV"),
                                  machine::TuningRunLog::CsvFileName(QDateTime::currentDateTime()),
                                  {QStringLiteral("CSV (UTF-8) (*.csv)")}, {QStringLiteral("csv")});
    if (!path) {
        return;
    }
    QString error;
    if (!log_->SaveCsv(*path, &error)) {
        QMessageBox::critical(this, QStringLiteral("Export CSV"), error);
        return;
    }
    emit Saved(QStringLiteral("Run table exported to %1").arg(*path));
}

} // namespace velmora::app
