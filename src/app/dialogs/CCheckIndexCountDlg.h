#pragma once

#include "machine/volume/IndexCountPlot.h"

#include <QDialog>

class QLabel;

namespace velmora::charts {
class Chart;
}

namespace velmora::app {

// "Check Index Count for Axis X" (Y, Z): the counts the controller recorded at the encoder's
// index pulse, one point each as its deviation from the axis's mean, in the chart "Index Count
// Statistics", with the counts themselves in the readout under it.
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
    QString Readout() const;

private:
    charts::Chart* chart_;
    QLabel* readout_;
};

} // namespace velmora::app
