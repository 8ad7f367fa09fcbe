#pragma once

#include "machine/volume/IndexCountPlot.h"

#include <QDialog>

namespace velmora::charts {
class Chart;
}

namespace velmora::app {

// "Check Index Count for Axis X" (Y, Z): the counts the controller recorded at the encoder's
// index pulse, one point each, in the chart "Index Count Statistics".
class CCheckIndexCountDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCheckIndexCountDlg(const machine::IndexCountPlot& plot, QWidget* parent = nullptr);

    // Opens the dialog modally over parent without waiting for it to close; a Check Index Count
    // dialog already open there shows the new plot instead.
    static CCheckIndexCountDlg* OpenOver(QWidget* parent, const machine::IndexCountPlot& plot);

    // Sets the title and draws the plot's points alone.
    void Show(const machine::IndexCountPlot& plot);
    charts::Chart& Graph() const { return *chart_; }

private:
    charts::Chart* chart_;
};

} // namespace velmora::app
