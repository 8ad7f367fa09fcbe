// bench_chart: one tick of a 20-signal live plot (20 series of 100 points, one new sample per
// series, the oldest dropped, one replot) through the chart wrapper against a bare QCustomPlot
// doing the same, in the same run. Ticks of the two alternate so that both see the same machine
// load; each reports the p99 of its tick time and the interleaved case their ratio.
// Runs offscreen (QT_QPA_PLATFORM=offscreen is set when nothing else is).

#include "BenchFigures.h"
#include "app/charts/Chart.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <qcustomplot.h>

namespace {

using velmora::bench::Percentile;

using velmora::charts::Chart;
using velmora::charts::ChartColour;
using velmora::charts::ChartDesign;

constexpr int kSeries = 20;
constexpr int kPoints = 100;
const QSize kSize(800, 500);

QColor SeriesColour(int s) {
    return QColor::fromHsv((s * 360 / kSeries) % 360, 255, 200);
}

double Value(int s, long tick) {
    return std::sin(0.05 * static_cast<double>(tick) + s) * (s + 1);
}

// The same picture as the wrapper in MatchedDesign: one left axis, no title, no legend.
class BarePlot {
public:
    BarePlot() {
        plot_.resize(kSize);
        for (int s = 0; s < kSeries; ++s) {
            plot_.addGraph()->setPen(QPen(SeriesColour(s), 2));
        }
        plot_.show();
    }
    void Tick(long tick) {
        for (int s = 0; s < kSeries; ++s) {
            QCPGraph* graph = plot_.graph(s);
            if (graph->dataCount() == kPoints) {
                graph->data()->remove(graph->data()->constBegin()->key);
            }
            graph->addData(static_cast<double>(tick), Value(s, tick));
        }
        plot_.rescaleAxes();
        plot_.replot(QCustomPlot::rpQueuedReplot);
    }

private:
    QCustomPlot plot_;
};

ChartDesign MatchedDesign() {
    ChartDesign design;
    design.axes.push_back({});
    for (int s = 0; s < kSeries; ++s) {
        const QColor c = SeriesColour(s);
        design.series.push_back(
            {QString::number(s),
             ChartColour::FromRgb(static_cast<std::uint32_t>(c.rgb()) & 0xFFFFFFU), 0, 2, true});
    }
    design.pointsPerSeries = kPoints;
    design.legend = false;
    return design;
}

// The tuning plot's look: a title, a legend, sixteen banded axes of which a few are shown.
ChartDesign TuningDesign() {
    ChartDesign design = MatchedDesign();
    design.title = "Tuning Data";
    design.legend = true;
    design.axes.clear();
    for (int a = 0; a < 16; ++a) {
        const bool banded = a < 10;
        design.axes.push_back({velmora::charts::AxisSide::Left, banded ? 0.05 * a : 0.0,
                               banded ? 0.5 + 0.05 * a : 1.0, a == 1 || a == 4 || a == 11, a != 15,
                               0.0, 1.0, design.series[static_cast<std::size_t>(a)].colour});
    }
    for (int s = 0; s < kSeries; ++s) {
        design.series[static_cast<std::size_t>(s)].axis = std::min(s, 15);
    }
    return design;
}

class WrappedPlot {
public:
    explicit WrappedPlot(ChartDesign design) : chart_(std::move(design)) {
        chart_.resize(kSize);
        chart_.show();
    }
    void Tick(long tick) {
        for (int s = 0; s < kSeries; ++s) {
            if (chart_.Count(s) == kPoints) {
                chart_.DeletePoint(s, 0);
            }
            chart_.AddXY(s, static_cast<double>(tick), Value(s, tick));
        }
    }

private:
    Chart chart_;
};

// Lets the queued replot and the repaint it asks for run.
void Drain() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

template <class Plot> double TimedTick(Plot& plot, long tick) {
    const auto start = std::chrono::steady_clock::now();
    plot.Tick(tick);
    Drain();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

template <class Plot> void Fill(Plot& plot, long& tick) {
    for (; tick < kPoints; ++tick) {
        plot.Tick(tick);
    }
    Drain();
}

void Interleaved(benchmark::State& state, ChartDesign (*design)()) {
    BarePlot bare;
    WrappedPlot wrapped(design());
    long tick = 0;
    Fill(bare, tick);
    tick = 0;
    Fill(wrapped, tick);
    std::vector<double> bareTimes;
    std::vector<double> chartTimes;
    for (auto _ : state) {
        bareTimes.push_back(TimedTick(bare, tick));
        chartTimes.push_back(TimedTick(wrapped, tick));
        ++tick;
    }
    const double bareP99 = Percentile(bareTimes, 0.99);
    const double chartP99 = Percentile(chartTimes, 0.99);
    state.counters["bare_p50_us"] = Percentile(bareTimes, 0.5);
    state.counters["chart_p50_us"] = Percentile(chartTimes, 0.5);
    state.counters["bare_p99_us"] = bareP99;
    state.counters["chart_p99_us"] = chartP99;
    state.counters["p99_ratio"] = bareP99 > 0 ? chartP99 / bareP99 : 0.0;
}

void MatchedTick(benchmark::State& state) {
    Interleaved(state, MatchedDesign);
}
void TuningLookTick(benchmark::State& state) {
    Interleaved(state, TuningDesign);
}

BENCHMARK(MatchedTick)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(TuningLookTick)->Iterations(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
