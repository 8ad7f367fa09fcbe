#pragma once

// The Tuning view's run table: a row for every measured move (machine::TuningRunLog), the
// position error of the last runs overlaid on one chart with a legend of their gains, and
// Export CSV... of the table. It only shows the log the presenter keeps.

#include "machine/tuning/TuningRunLog.h"

#include <QGroupBox>

class QCustomPlot;
class QPushButton;
class QTableWidget;

namespace velmora::app {

class TuningRunsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit TuningRunsPanel(QWidget* parent = nullptr);

    // Adds the rows not shown yet, drops those the log let go, and redraws the overlay when its
    // traces changed. Cheap when nothing did.
    void Show(const machine::TuningRunLog& log);

    QTableWidget* Table() const { return table_; }
    QCustomPlot* Overlay() const { return overlay_; }

signals:
    // The table was exported: what the status bar says, with the path.
    void Saved(const QString& done);

private:
    void ShowTraces(const machine::TuningRunLog& log);
    void Export();

    QTableWidget* table_;
    QCustomPlot* overlay_;
    QPushButton* export_;
    const machine::TuningRunLog* log_ = nullptr;
    int shownNumber_ = 0;
};

} // namespace velmora::app
