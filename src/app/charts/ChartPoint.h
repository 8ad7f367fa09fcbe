/*
 * Pairs an x with a y as the point ring's element.
 */
#pragma once

#include "app/charts/SampleRing.h"

namespace velmora::charts {

struct ChartPoint {
    double x = 0.0;
    double y = 0.0;
};

using PointRing = SampleRing<ChartPoint>;

} // namespace velmora::charts
