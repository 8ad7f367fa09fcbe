#pragma once

// One row per plotted signal of a decoded record: the legend and file title, the unit, the
// colour, the vertical axis it is drawn against and how its value is taken from the record.
// A view builds its chart, its cursor text and its saved files from one such table, so a signal
// is described exactly once.

#include "app/charts/ChartColour.h"

#include <span>
#include <string_view>

namespace velmora::charts {

// How a value is written in cursor text and files: whole numbers or fixed decimals.
enum class SignalForm : std::uint8_t { Integer, Real };

template <class Record> struct SignalInfo {
    std::string_view name;
    std::string_view unit;
    ChartColour colour;
    int axis; // index of the chart's vertical axis
    SignalForm form;
    bool shownAtStart;
    double (*value)(const Record&);
};

template <class Record> using SignalTable = std::span<const SignalInfo<Record>>;

} // namespace velmora::charts
