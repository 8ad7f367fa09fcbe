/*
 * Sets up three stacked charts and feeds them from the shared chart history. Design() describes a
 * chart's axes and series, the constructor creates the charts, and Draw() brings each one up to
 * date by appending one point or reloading the series. The position of a chart in charts_ is also
 * its ChartHistory::Chart value, so both orders must agree.
 */
#include "app/views/testing/TestingCharts.h"

#include "app/charts/Chart.h"
#include "machine/testing/ChartHistory.h"

#include <QVBoxLayout>

namespace velmora::app {

namespace {

using charts::ChartColour;

constexpr ChartColour kRed = ChartColour::FromRgb(0xFF0000);
constexpr ChartColour kGreen = ChartColour::FromRgb(0x00C000);
constexpr ChartColour kBlue = ChartColour::FromRgb(0x0000FF);
// Given directly in blue-green-red order, unlike the FromRgb() colours above: 0x0080FF here means
// red FF, green 80, blue 00, an orange.
constexpr ChartColour kTemperature = {0x0080FF}; // the design's own colour, 0x00BBGGRR

// The third value of a series is the index of its axis. The motors use axis 0; the temperature
// uses 1, the right axis, which is why that axis is pushed second.
charts::ChartDesign Design(const QString& title, bool temperature) {
    charts::ChartDesign design;
    design.title = title;
    design.linesOffThread = false;
    design.axes.push_back({});
    design.series = {
        {QStringLiteral("Motor X"), kRed, 0, 2, true},
        {QStringLiteral("Motor Y"), kGreen, 0, 2, true},
        {QStringLiteral("Motor Z"), kBlue, 0, 2, true},
    };
    if (temperature) {
        charts::ChartAxisDesign right;
        right.side = charts::AxisSide::Right;
        right.labelColour = kTemperature;
        design.axes.push_back(right);
        design.series.push_back({QStringLiteral("Temperature"), kTemperature, 1, 2, true});
    }
    return design;
}

} // namespace

TestingCharts::TestingCharts(QWidget* parent) : QWidget(parent) {
    const std::array<std::pair<int, const char*>, 3> titles = {{
        {1000, "Motor Position (mm)"},
        {1001, "Motor Velocity (mm/s)"},
        {1002, "Motor Current (Amp) & Temperature (\u00B0C)"},
    }};
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Only the last chart, index 2, gets the temperature series. The title is read as UTF-8
        // because of its degree sign.
        charts_[i] = new charts::Chart(Design(QString::fromUtf8(titles[i].second), i == 2), this);
        charts_[i]->setObjectName(QStringLiteral("chart%1").arg(titles[i].first));
        layout->addWidget(charts_[i], 1);
    }
}

void TestingCharts::ClearAll() {
    for (charts::Chart* chart : charts_) {
        chart->ClearAll();
    }
}

void TestingCharts::Draw(const machine::ChartHistory& history) {
    for (int index = 0; index < static_cast<int>(charts_.size()); ++index) {
        const auto which = static_cast<machine::ChartHistory::Chart>(index);
        charts::Chart& chart = *charts_[static_cast<std::size_t>(index)];
        const auto xs = history.Xs(which);
        if (xs.empty()) {
            continue;
        }
        for (int series = 0; series < chart.SeriesCount(); ++series) {
            const auto ys = history.Ys(which, series);
            // A chart that does not hold the rest of the window (new, or cleared) draws it all.
            if (history.Scrolled(which) || chart.Count(series) + 1 != xs.size()) {
                // Appending is right only when the chart lacks just the newest sample. With 50
                // stored samples, a chart holding 49 gets one point, while one holding 0 is
                // reloaded. Once the history has scrolled, the oldest points must go too, so the
                // series is always reloaded.
                chart.Clear(series);
                chart.AddArray(series, ys, xs);
            } else {
                chart.AddXY(series, xs.back(), ys.back());
            }
        }
    }
}

} // namespace velmora::app
