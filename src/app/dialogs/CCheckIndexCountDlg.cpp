/*
 * Shows the index counts of one axis as labelled points, with a line of text below the chart. The
 * chart is designed once with a series for each axis; Show then fills the one the plot names and
 * hides the legend entries of the others. OpenOver is the way in that reuses a dialog already on
 * screen, so a new plot replaces the old one in place.
 */
#include "app/dialogs/CCheckIndexCountDlg.h"

#include "app/charts/Chart.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

charts::ChartDesign IndexCountDesign() {
    charts::ChartDesign design;
    design.title = QStringLiteral("Index Count Statistics");
    charts::ChartAxisDesign left;
    left.minimumStep = 1.0; // counts are whole numbers
    left.margin = 0.05;
    design.axes = {left};
    // The position ties things together: entry 1 is named Y, takes colour 1 and is the series Show
    // fills when plot.series converts to 1.
    constexpr std::array<const char*, machine::kIndexCountSeries> kNames = {"X", "Y", "Z"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        charts::ChartSeriesDesign series;
        series.title = QLatin1String(kNames[i]);
        series.colour = charts::ChartColour::FromRgb(machine::kIndexCountColours[i]);
        series.style = charts::SeriesStyle::Points;
        design.series.push_back(series);
    }
    // The series hold as many points as the record's ring.
    design.pointsPerSeries = records::IndexCountRecord::kRing;
    design.pointLabels = true;
    return design;
}

} // namespace

CCheckIndexCountDlg::CCheckIndexCountDlg(const machine::IndexCountPlot& plot, QWidget* parent)
    : QDialog(parent), chart_(new charts::Chart(IndexCountDesign(), this)),
      readout_(new QLabel(this)) {
    setObjectName(QStringLiteral("CCheckIndexCountDlg"));
    setSizeGripEnabled(true);
    chart_->setObjectName(QStringLiteral("chart1444"));
    chart_->setMinimumSize(560, 340);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    close->setFocus(); // not the legend, whose current item would show as chosen
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    readout_->setObjectName(QStringLiteral("indexCountReadout"));
    readout_->setWordWrap(true);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    layout->addWidget(readout_);
    layout->addWidget(buttons);
    // Comes last because Show uses the chart, its legend and the readout label.
    Show(plot);
}

CCheckIndexCountDlg* CCheckIndexCountDlg::OpenOver(QWidget* parent,
                                                   const machine::IndexCountPlot& plot) {
    // A closed one may still wait for its deletion: only a shown one is reused.
    for (auto* shown : parent->findChildren<CCheckIndexCountDlg*>(Qt::FindDirectChildrenOnly)) {
        if (shown->isVisible()) {
            // Refills the open dialog, so a repeated request does not stack a second one over the
            // same parent.
            shown->Show(plot);
            return shown;
        }
    }
    auto* dialog = new CCheckIndexCountDlg(plot, parent);
    // The dialog deletes itself once closed, so a caller must not use the returned pointer after
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, unlike exec: the dialog is modal to its parent window while the event loop
    // goes on.
    dialog->open();
    return dialog;
}

void CCheckIndexCountDlg::Show(const machine::IndexCountPlot& plot) {
    setWindowTitle(plot.title);
    // The earlier plot may have been for another axis, whose points would otherwise stay in the
    // chart.
    chart_->ClearAll();
    const int series = static_cast<int>(plot.series);
    for (const machine::IndexCountPoint& point : plot.points) {
        chart_->AddY(series, point.value, point.label);
    }
    // The legend names the axis shown, not the two that have no points.
    for (int i = 0; i < chart_->Legend()->count(); ++i) {
        // Sets both states, since a reused dialog may have hidden the entry that is needed now.
        // This relies on the legend rows being in series order.
        chart_->Legend()->item(i)->setHidden(i != series);
    }
    readout_->setText(plot.readout);
}

QString CCheckIndexCountDlg::Readout() const {
    return readout_->text();
}

} // namespace velmora::app
