#pragma once

#include <QWidget>
#include <array>

namespace velmora::charts {
class Chart;
}
namespace velmora::machine {
class ChartHistory;
}

namespace velmora::app {

// The Testing view's three live charts: motor position, motor velocity, and motor current with
// the temperature on a right axis. They draw the application-wide chart history: a chart that
// has not yet filled its window gets the newest sample appended; a full one redraws its window.
class TestingCharts : public QWidget {
    Q_OBJECT
public:
    explicit TestingCharts(QWidget* parent = nullptr);

    // A new view starts with empty charts.
    void ClearAll();
    // Draws the sample the history stored last.
    void Draw(const machine::ChartHistory& history);

    charts::Chart* ChartAt(int index) const { return charts_[static_cast<std::size_t>(index)]; }

private:
    std::array<charts::Chart*, 3> charts_{};
};

} // namespace velmora::app
