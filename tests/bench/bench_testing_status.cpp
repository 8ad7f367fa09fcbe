// bench_testing_status: what the Testing view does on the UI thread for one status record at
// 200 ms (the presenter's rules in the Part's order, the chart history, the three charts, the
// indicator groups and axis rows, then the replot and repaint), against bare QCustomPlot plots
// of the same three charts (3, 3 and 4 series, windows of 40, 40 and 30 samples) given the same
// samples and replotted, in the same run. Ticks of the two alternate so that both see the same
// machine load; each reports p50 and p99 of its tick time and the p99 ratio.
// Runs offscreen (QT_QPA_PLATFORM=offscreen is set when nothing else is).

#include "app/views/testing/MovePanels.h"
#include "app/views/testing/TestingCharts.h"
#include "app/views/testing/TestingPanels.h"
#include "link/MachineStatus.h"
#include "machine/ControllerState.h"
#include "machine/LogFolder.h"
#include "machine/RecordingCommandPort.h"
#include "machine/estop/EStopWarning.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/ChartHistory.h"
#include "machine/testing/CycleFiles.h"
#include "machine/testing/TestingPresenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <qcustomplot.h>

namespace {

using velmora::machine::ChartHistory;

constexpr std::array<int, 3> kWindows = {40, 40, 30};
constexpr std::array<int, 3> kSeries = {3, 3, 4};
const QSize kChartsSize(560, 900);

// A machine cycling its three axes; every quantity changes at every status.
velmora::link::MachineStatus StatusAt(long tick) {
    velmora::link::MachineStatus status;
    status.machineState = 4;
    status.pendantWord = 0x80FF;
    status.joystickRaw = {512, 512, 512};
    const double t = 0.2 * static_cast<double>(tick);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double phase = t + static_cast<double>(axis);
        status.positionCounts[axis] = static_cast<std::int32_t>(1e6 + 5e5 * std::sin(phase));
        status.velocity[axis] = static_cast<float>(100.0 * std::cos(phase));
        status.motorCurrent[axis] = static_cast<float>(2.0 * std::sin(2.0 * phase));
        status.axisStatus[axis] = static_cast<std::uint16_t>((tick % 5 == 0 ? 0x5 : 0x2) | 0x8);
    }
    status.temperature = static_cast<float>(22.0 + 0.5 * std::sin(0.01 * t));
    status.triggerCount = static_cast<std::uint32_t>(tick);
    return status;
}

class NoWindow : public velmora::machine::EStopWarningWindow {
    void CreateWindow() override {}
    void SetWindowText(const QString&) override {}
    void ShowWindow() override {}
    void DestroyWindow() override {}
};

// The view's status path without the frame: the same presenter, charts and groups.
class ViewPath {
public:
    ViewPath()
        : state_(port_), warning_(window_), folder_(), files_(folder_),
          motion_(port_, state_, files_), presenter_(port_, state_, history_, warning_),
          charts_(new velmora::app::TestingCharts(&windowWidget_)),
          moves_(new velmora::app::MovePanels(motion_, &windowWidget_)),
          panels_(new velmora::app::TestingPanels(&windowWidget_)) {
        auto* layout = new QHBoxLayout(&windowWidget_);
        layout->addWidget(charts_);
        layout->addWidget(moves_);
        layout->addWidget(panels_);
        windowWidget_.resize(1400, 900);
        windowWidget_.show();
        std::array<std::uint8_t, velmora::machine::kReplySize> connect{};
        state_.OnConnected(connect);
        presenter_.SetUp();
        presenter_.OnConnected();
    }
    void Tick(long tick) {
        const velmora::link::MachineStatus status = StatusAt(tick);
        state_.OnStatus(status, resolutions_);
        presenter_.OnStatus(status);
        if (presenter_.ChartsChanged()) {
            charts_->Draw(history_);
        }
        panels_->Show(presenter_.Screen(), presenter_.EStop());
        moves_->ShowAxisRows(presenter_.Screen().axes);
    }
    const ChartHistory& History() const { return history_; }

private:
    velmora::test::RecordingCommandPort port_;
    velmora::machine::ControllerState state_;
    NoWindow window_;
    velmora::machine::EStopWarning warning_;
    velmora::machine::LogFolder folder_;
    velmora::machine::CycleFiles files_;
    velmora::machine::AxisMotion motion_;
    ChartHistory history_;
    velmora::machine::TestingPresenter presenter_;
    velmora::machine::Resolutions resolutions_{{{10000, 4096}, {10000, 4096}, {10000, 4096}}};
    QWidget windowWidget_;
    velmora::app::TestingCharts* charts_;
    velmora::app::MovePanels* moves_;
    velmora::app::TestingPanels* panels_;
};

// Three plain plots fed the same windows: the view's samples, drawn with no rules around them.
class BarePlots {
public:
    BarePlots() {
        auto* layout = new QVBoxLayout(&window_);
        for (std::size_t chart = 0; chart < plots_.size(); ++chart) {
            plots_[chart] = new QCustomPlot(&window_);
            for (int s = 0; s < kSeries[chart]; ++s) {
                plots_[chart]->addGraph()->setPen(QPen(QColor::fromHsv(s * 90, 255, 200), 2));
            }
            layout->addWidget(plots_[chart]);
        }
        window_.resize(kChartsSize);
        window_.show();
    }
    void Tick(const ChartHistory& history) {
        for (std::size_t chart = 0; chart < plots_.size(); ++chart) {
            const auto which = static_cast<ChartHistory::Chart>(chart);
            const auto xs = history.Xs(which);
            const QVector<double> keys(xs.begin(), xs.end());
            for (int s = 0; s < kSeries[chart]; ++s) {
                const auto ys = history.Ys(which, s);
                plots_[chart]->graph(s)->setData(keys, QVector<double>(ys.begin(), ys.end()), true);
            }
            plots_[chart]->rescaleAxes();
            plots_[chart]->replot(QCustomPlot::rpQueuedReplot);
        }
    }

private:
    QWidget window_;
    std::array<QCustomPlot*, 3> plots_{};
};

void Drain() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

double Percentile(std::vector<double> samples, double q) {
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::max<std::size_t>(rank, 1) - 1];
}

template <typename F> double Timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    Drain();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

void StatusTick(benchmark::State& state) {
    ViewPath view;
    BarePlots bare;
    long tick = 0;
    // Past the first windows, so every tick scrolls as it does for the rest of a session.
    for (; tick < kWindows[0] + 5; ++tick) {
        view.Tick(tick);
    }
    Drain();
    std::vector<double> viewTimes;
    std::vector<double> bareTimes;
    for (auto _ : state) {
        viewTimes.push_back(Timed([&] { view.Tick(tick); }));
        bareTimes.push_back(Timed([&] { bare.Tick(view.History()); }));
        ++tick;
    }
    const double viewP99 = Percentile(viewTimes, 0.99);
    const double bareP99 = Percentile(bareTimes, 0.99);
    state.counters["bare_p50_us"] = Percentile(bareTimes, 0.5);
    state.counters["view_p50_us"] = Percentile(viewTimes, 0.5);
    state.counters["bare_p99_us"] = bareP99;
    state.counters["view_p99_us"] = viewP99;
    state.counters["p99_ratio"] = bareP99 > 0 ? viewP99 / bareP99 : 0.0;
}

BENCHMARK(StatusTick)->Iterations(1500)->Unit(benchmark::kMillisecond);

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
