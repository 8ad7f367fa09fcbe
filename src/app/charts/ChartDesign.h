#pragma once

// The stored look of one chart: its title, vertical axes and series. Axes and series are
// addressed by their index in these lists.

#include "app/charts/ChartColour.h"

#include <QString>
#include <cstddef>
#include <vector>

namespace velmora::charts {

enum class AxisSide : std::uint8_t { Left, Right };
// A line through the points, or the points alone.
enum class SeriesStyle : std::uint8_t { Line, Points };

struct ChartAxisDesign {
    AxisSide side = AxisSide::Left;
    // The share of the plot height the axis occupies, 0 = bottom edge, 1 = top edge.
    double bandStart = 0.0;
    double bandEnd = 1.0;
    bool visible = true;
    bool automatic = true; // the range follows the data of the axis's visible series
    double minimum = 0.0;  // the range while automatic is off
    double maximum = 1.0;
    ChartColour labelColour{};
    double minimumStep = 0.0; // ticks are never closer than this (0: as the range suits)
    // While automatic: room above and below the data, as a share of its span, so that a trace
    // at its highest or lowest value shows clear of the frame.
    double margin = 0.05;
};

struct ChartSeriesDesign {
    QString title;
    ChartColour colour;
    int axis = 0;
    int lineWidth = 2;
    bool visible = true;
    SeriesStyle style = SeriesStyle::Line;
};

struct ChartDesign {
    QString title;
    std::vector<ChartAxisDesign> axes;
    std::vector<ChartSeriesDesign> series;
    std::size_t pointsPerSeries = 1000; // the oldest point is dropped beyond this
    bool legend = true;                 // a legend at the left with a check box per series
    // The bottom axis shows the labels given with the points instead of their x values.
    bool pointLabels = false;
    // Lines are drawn on a thread of their own (see LineRenderer.h). A chart of a few short
    // lines (the Testing view's windows of 40 samples) draws them itself: handing them over
    // and placing the picture costs more than drawing them.
    bool linesOffThread = true;
};

} // namespace velmora::charts
