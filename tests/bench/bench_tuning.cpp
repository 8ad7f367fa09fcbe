// bench_tuning: the Tuning view's 20 ms tick in the whole program, on real time.
//   TuningViewTick/all_series:0|1
//                    the main window on the in-process simulated controller, the Tuning view
//                    shown with its Update Period at 20 ms and the X axis cycling, for
//                    VELMORA_BENCH_SECONDS (default 60 s) after the plot has filled; with the
//                    series shown at start (0) or every series ticked in the legend (1). The
//                    view's poll set (status and axis feedback) runs on the poll scheduler as in
//                    the program; every event the UI thread handles is timed (wall and thread
//                    CPU) and put down to its tick (a tick starts with the status reply) by kind:
//                    the status, the feedback and its sample intake, the chart's replot (with
//                    the chart's own queued calls: preparing its lines for the drawing thread
//                    and placing their picture, which replots and paints the plot at once), the
//                    rest of the window's repaint, anything else.
//                    After each sample taken, a bare QCustomPlot of the same picture is given
//                    the same 20 x 100 points and timed the same way, so both see the same
//                    machine load. Reported: tick time p50/p99 of the view and of the bare plot
//                    and their p99 ratio, the UI thread's busy share without the bare plot, the
//                    resident size (peak, after the first minute - or half the run when shorter
//                    - and at the end) and the heap in use at the same two moments. The splits
//                    by kind are printed as a table before the counters.
//   PollSetRequests  the poll set's two exchanges (status, axis feedback) as the poll thread
//                    makes them, against a simulated controller of its own: time per pair.
// Runs offscreen on a screen of 1920 x 1080 when QT_QPA_PLATFORM is not set; on a display server
// run it as QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" bench_tuning.

#include "app/CMainFrame.h"
#include "app/charts/Chart.h"
#include "app/views/tuning/CTuningDlg.h"
#include "app/views/tuning/TuningPlotPanel.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "machine/LogFolder.h"
#include "machine/tuningplot/TuningPlotModel.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <qcustomplot.h>
#include <vector>
#include <velmora/BuildSettings.h>

namespace {

using namespace std::chrono_literals;
using velmora::app::CMainFrame;
using velmora::app::CTuningDlg;
using Clock = std::chrono::steady_clock;

constexpr int kPlotPeriodMs = 20;
// The benchmark's argument: the series shown as the view starts, or every series.
constexpr std::int64_t kShownAtStart = 0;
constexpr std::int64_t kAllSeries = 1;
constexpr auto kTick = std::chrono::milliseconds(velmora::machine::kTuningTickMs);
const QSize kWindowSize(1280, 900);

std::chrono::seconds RunTime() {
    const char* text = std::getenv("VELMORA_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

double ThreadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

double ProcessCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// VmRSS and VmHWM of this process in MiB (0 where /proc does not tell). Reads into a fixed
// buffer: the sampling itself must not grow the heap it watches.
struct ResidentSize {
    double now = 0.0;
    double peak = 0.0;
};
ResidentSize ReadResidentSize() {
    ResidentSize size;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return size;
    }
    std::array<char, 256> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), status) != nullptr) {
        double* field = std::strncmp(line.data(), "VmRSS:", 6) == 0   ? &size.now
                        : std::strncmp(line.data(), "VmHWM:", 6) == 0 ? &size.peak
                                                                      : nullptr;
        if (field != nullptr) {
            *field = std::strtod(line.data() + 6, nullptr) / 1024.0;
        }
    }
    std::fclose(status);
    return size;
}

double HeapInUseMiB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The sample below which a share q of the samples lie (nearest rank).
double Percentile(std::vector<double> samples, double q) {
    if (samples.empty()) {
        return 0.0;
    }
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(samples.size())));
    return samples[std::max<std::size_t>(rank, 1) - 1];
}

// What an event the UI thread handled was for.
enum class Work : std::size_t { Status, Feedback, Replot, Repaint, Other, Bare, Bench };
constexpr std::size_t kWorkKinds = 7;
constexpr std::array<const char*, kWorkKinds> kWorkNames = {
    "status", "feedback+intake", "replot+paint", "window repaint", "other", "bare plot", "bench"};
constexpr std::array<Work, 5> kViewWork = {Work::Status, Work::Feedback, Work::Replot,
                                           Work::Repaint, Work::Other};

// Wall time per kind within one tick, in µs.
using TickTimes = std::array<double, kWorkKinds>;

// The UI thread's handling per tick. Room for every tick of the run is taken (and touched) up
// front, so the bookkeeping adds nothing to the resident size while the run is measured.
class TickRecorder {
public:
    explicit TickRecorder(std::size_t capacity) : ticks_(capacity) {}

    void Begin() {
        count_ = 0;
        started_ = false;
        cpuUs_.fill(0.0);
        active_ = true;
    }
    void End() { active_ = false; }

    void Add(Work work, double wallUs, double cpuUs) {
        if (!active_) {
            return;
        }
        if (work == Work::Status) {
            // A tick starts with the status reply; the first is the first whole tick.
            if (count_ == ticks_.size()) {
                active_ = false;
                return;
            }
            ticks_[count_++].fill(0.0);
            started_ = true;
        }
        cpuUs_[static_cast<std::size_t>(work)] += cpuUs;
        if (started_) {
            ticks_[count_ - 1][static_cast<std::size_t>(work)] += wallUs;
        }
    }

    // Whole ticks: the last one may still have been running when the run ended.
    std::size_t Ticks() const { return count_ > 0 ? count_ - 1 : 0; }
    const TickTimes& Tick(std::size_t index) const { return ticks_[index]; }
    double CpuUs(Work work) const { return cpuUs_[static_cast<std::size_t>(work)]; }

private:
    std::vector<TickTimes> ticks_;
    std::size_t count_ = 0;
    bool started_ = false;
    bool active_ = false;
    std::array<double, kWorkKinds> cpuUs_{};
};

// The application, timing every event the UI thread handles at the top of its event loop (the
// events sent while one is handled count towards it).
class TimedApplication : public QApplication {
public:
    using Classifier = std::function<Work(QObject*, QEvent*)>;

    TimedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    void Watch(TickRecorder* recorder, Classifier classify, std::function<void()> afterFeedback) {
        recorder_ = recorder;
        classify_ = std::move(classify);
        afterFeedback_ = std::move(afterFeedback);
    }
    void StopWatching() {
        recorder_ = nullptr;
        classify_ = nullptr;
        afterFeedback_ = nullptr;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        // Only the UI thread reads the recorder: other threads deliver their events untimed.
        if (QThread::currentThread() != thread() || recorder_ == nullptr || depth_ > 0) {
            return QApplication::notify(receiver, event);
        }
        // Classified before delivery: the receiver may not outlive it.
        const Work work = classify_(receiver, event);
        const auto wallStart = Clock::now();
        const double cpuStart = ThreadCpuUs();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const double cpuUs = ThreadCpuUs() - cpuStart;
        const double wallUs =
            std::chrono::duration<double, std::micro>(Clock::now() - wallStart).count();
        recorder_->Add(work, wallUs, cpuUs);
        if (work == Work::Feedback && afterFeedback_) {
            afterFeedback_();
        }
        return handled;
    }

private:
    TickRecorder* recorder_ = nullptr;
    Classifier classify_;
    std::function<void()> afterFeedback_;
    int depth_ = 0;
};

bool BelongsTo(QObject* receiver, const QWidget& window) {
    for (QObject* o = receiver; o != nullptr; o = o->parent()) {
        if (o == &window || o == window.windowHandle()) {
            return true;
        }
    }
    return false;
}

// Runs the event loop until done() or the limit.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The program as `velmora --simulate` builds it, less the simulator's own panel: the main window
// on a real-time simulated controller, with the tool's logs in a temporary folder.
class Program {
public:
    Program()
        : machine_(velmora::sim::MakeRealTimeMachine()),
          link_(velmora::sim::MakeSimBackend(machine_)), frame_(link_, store_) {
        frame_.SetGeometryRemembered(false);
        frame_.show();
        frame_.Start();
        frame_.resize(kWindowSize); // after the start, which gives the window its first size
    }
    ~Program() { frame_.ShutDown(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The Tuning view shown, plotting X every 20 ms with a full plot while X cycles 20 mm;
    // the reason in error when it did not come to that.
    CTuningDlg* OpenTuning(QString& error) {
        if (!logs_.isValid() || !WaitFor([this] {
                return frame_.State().LinkUp() && !frame_.State().FirstStatusPending();
            })) {
            error = QStringLiteral("no connection to the simulated controller");
            return nullptr;
        }
        frame_.Logs().SetPath(logs_.path());
        frame_.SwitchToView(velmora::app::ViewKind::Tuning);
        auto* view = qobject_cast<CTuningDlg*>(frame_.ActiveView());
        if (view == nullptr || !WaitFor([this] {
                return frame_.windowTitle().endsWith(QLatin1String("Machine Idle"));
            })) {
            error = QStringLiteral("the Tuning view did not open: ") + frame_.windowTitle();
            return nullptr;
        }
        auto* period = frame_.findChild<QComboBox*>(QStringLiteral("combo1115"));
        auto* position1 = frame_.findChild<QLineEdit*>(QStringLiteral("edit1624"));
        auto* position2 = frame_.findChild<QLineEdit*>(QStringLiteral("edit1625"));
        auto* cycle = frame_.findChild<QPushButton*>(QStringLiteral("button1633"));
        if (period == nullptr || position1 == nullptr || position2 == nullptr || cycle == nullptr) {
            error = QStringLiteral("the Tuning view's controls were not found");
            return nullptr;
        }
        period->setCurrentIndex(period->findData(kPlotPeriodMs));
        const double start = frame_.State().PositionMm()[0];
        position1->setText(QString::number(start));
        position2->setText(QString::number(start - 20.0));
        cycle->click();
        const auto& model = view->Plot().Model();
        if (!WaitFor([&] {
                return model.SampleCount() >
                           static_cast<int>(velmora::machine::kTuningHistorySlots) &&
                       std::abs(frame_.State().PositionMm()[0] - start) > 1.0;
            })) {
            error = QStringLiteral("the plot did not fill or X did not cycle");
            return nullptr;
        }
        return view;
    }

private:
    std::shared_ptr<velmora::sim::SimulatedMachine> machine_;
    velmora::link::LinkContext link_;
    velmora::config::ParameterStore store_;
    QTemporaryDir logs_; // outlives the frame, which may write a cycle file until it ends
    CMainFrame frame_;
};

// The same picture drawn with QCustomPlot alone, the size of the view's plot: 20 graphs of width
// 2, each on a hidden value axis of its own that rescaling fits to it (so a line spans the
// height as in the view), shown as the view shows them, drawn with the chart's plotting hints.
// Each tick gives every graph the plot's rows, rescales and asks for a queued replot.
class BarePlot {
public:
    BarePlot(const QCustomPlot& like, const velmora::charts::Chart& chart)
        : plot_(new QCustomPlot(&window_)), ticker_(&window_) {
        plot_->setPlottingHints(like.plottingHints());
        plot_->yAxis->setVisible(false);
        for (int s = 0; s < static_cast<int>(velmora::machine::kTuningSeriesCount); ++s) {
            QCPAxis* axis = plot_->axisRect()->addAxis(QCPAxis::atLeft);
            axis->setVisible(false);
            QCPGraph* graph = plot_->addGraph(plot_->xAxis, axis);
            graph->setPen(QPen(QColor::fromHsv(s * 18, 255, 200), 2));
            graph->setVisible(chart.SeriesVisible(s));
        }
        window_.resize(like.size());
        plot_->resize(like.size());
        window_.show();
    }

    void Tick(const std::vector<velmora::machine::TuningRow>& rows) {
        QVector<double> keys;
        keys.reserve(static_cast<qsizetype>(rows.size()));
        for (const auto& row : rows) {
            keys.push_back(row.Seconds());
        }
        for (std::size_t s = 0; s < velmora::machine::kTuningSeriesCount; ++s) {
            QVector<double> values;
            values.reserve(keys.size());
            for (const auto& row : rows) {
                values.push_back(row.values[s]);
            }
            plot_->graph(static_cast<int>(s))->setData(keys, values, true);
        }
        plot_->rescaleAxes();
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }

    const QWidget& Window() const { return window_; }
    // The object the bare tick is posted to, inside the bare window.
    QObject& Ticker() { return ticker_; }

private:
    QWidget window_;
    QCustomPlot* plot_;
    QObject ticker_;
};

void TuningViewTick(benchmark::State& state) {
    auto* app = static_cast<TimedApplication*>(QCoreApplication::instance());
    Program program;
    QString error;
    CTuningDlg* view = program.OpenTuning(error);
    if (view == nullptr) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const velmora::machine::TuningPlotModel& model = view->Plot().Model();
    velmora::charts::Chart& chart = *view->Plot().PlotChart();
    if (state.range(0) == kAllSeries) {
        // As the user ticks every box of the legend.
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            chart.SetSeriesVisible(s, true);
        }
    }
    BarePlot bare(*chart.findChild<QCustomPlot*>(), chart);

    const std::chrono::seconds runTime = RunTime();
    TickRecorder recorder(static_cast<std::size_t>(runTime / kTick) * 5 / 4 + 100);
    QTimer sampler;
    QTimer end;
    end.setSingleShot(true);
    int samplesSeen = model.SampleCount();
    app->Watch(
        &recorder,
        [&](QObject* receiver, QEvent* event) {
            if (receiver == &sampler || receiver == &end) {
                return Work::Bench;
            }
            if (BelongsTo(receiver, bare.Window())) {
                return Work::Bare;
            }
            const auto type = static_cast<int>(event->type());
            if (type == velmora::link::WM_CTRL_STATUS) {
                return Work::Status;
            }
            if (type == velmora::link::WM_CTRL_AXIS_FEEDBACK) {
                return Work::Feedback;
            }
            if (event->type() == QEvent::MetaCall &&
                (qobject_cast<QCustomPlot*>(receiver) != nullptr ||
                 qobject_cast<velmora::charts::Chart*>(receiver) != nullptr)) {
                return Work::Replot;
            }
            // A widget's update reaches its window as an update request; the window delivers
            // it from its platform window's timer (receiver: the window itself).
            if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint ||
                (event->type() == QEvent::Timer && receiver->isWindowType())) {
                return Work::Repaint;
            }
            return Work::Other;
        },
        [&] {
            // The bare plot draws what the view took in, once per sample, after it.
            if (model.SampleCount() != samplesSeen) {
                samplesSeen = model.SampleCount();
                QMetaObject::invokeMethod(
                    &bare.Ticker(), [&bare, &model] { bare.Tick(model.Rows()); },
                    Qt::QueuedConnection);
            }
        });

    const auto baselineAt = std::min<std::chrono::seconds>(60s, runTime / 2);
    ResidentSize baseline;
    double heapBaseline = 0.0;
    QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
        baseline = ReadResidentSize();
        heapBaseline = HeapInUseMiB();
    });
    sampler.setSingleShot(true);

    double wallUs = 0.0;
    double uiCpuUs = 0.0;
    double processCpuUs = 0.0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto start = Clock::now();
        const double uiStart = ThreadCpuUs();
        const double processStart = ProcessCpuUs();
        recorder.Begin();
        sampler.start(baselineAt);
        end.start(runTime);
        loop.exec();
        recorder.End();
        uiCpuUs = ThreadCpuUs() - uiStart;
        processCpuUs = ProcessCpuUs() - processStart;
        wallUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
    const ResidentSize last = ReadResidentSize();
    const double heapLast = HeapInUseMiB();
    app->StopWatching();

    std::vector<double> viewTimes;
    std::vector<double> bareTimes;
    std::array<std::vector<double>, kWorkKinds> byKind;
    for (std::size_t t = 0; t < recorder.Ticks(); ++t) {
        const TickTimes& tick = recorder.Tick(t);
        double viewUs = 0.0;
        for (const Work work : kViewWork) {
            viewUs += tick[static_cast<std::size_t>(work)];
        }
        viewTimes.push_back(viewUs);
        bareTimes.push_back(tick[static_cast<std::size_t>(Work::Bare)]);
        for (std::size_t k = 0; k < kWorkKinds; ++k) {
            byKind[k].push_back(tick[k]);
        }
    }
    const auto ticks = static_cast<double>(recorder.Ticks());
    std::printf("%-16s %12s %12s %14s\n", "per tick", "wall p50 us", "wall p99 us", "CPU mean us");
    for (std::size_t k = 0; k < kWorkKinds; ++k) {
        std::printf("%-16s %12.0f %12.0f %14.0f\n", kWorkNames[k], Percentile(byKind[k], 0.5),
                    Percentile(byKind[k], 0.99),
                    ticks > 0 ? recorder.CpuUs(static_cast<Work>(k)) / ticks : 0.0);
    }
    std::fflush(stdout);

    const double viewP99 = Percentile(viewTimes, 0.99);
    const double bareP99 = Percentile(bareTimes, 0.99);
    const double benchCpuUs = recorder.CpuUs(Work::Bare) + recorder.CpuUs(Work::Bench);
    state.counters["ticks"] = ticks;
    state.counters["samples"] = static_cast<double>(model.SampleCount());
    state.counters["view_p50_us"] = Percentile(viewTimes, 0.5);
    state.counters["view_p99_us"] = viewP99;
    state.counters["bare_p50_us"] = Percentile(bareTimes, 0.5);
    state.counters["bare_p99_us"] = bareP99;
    state.counters["p99_ratio"] = bareP99 > 0 ? viewP99 / bareP99 : 0.0;
    // The UI thread's CPU time without the bare plot's and the benchmark's own.
    state.counters["ui_busy_pct"] = wallUs > 0 ? 100.0 * (uiCpuUs - benchCpuUs) / wallUs : 0.0;
    // The poll, link and simulator threads together.
    state.counters["other_threads_pct"] =
        wallUs > 0 ? 100.0 * (processCpuUs - uiCpuUs) / wallUs : 0.0;
    state.counters["rss_peak_mib"] = last.peak;
    state.counters["rss_base_mib"] = baseline.now;
    state.counters["rss_end_mib"] = last.now;
    state.counters["rss_growth_mib"] = last.now - baseline.now;
    state.counters["heap_growth_mib"] = heapLast - heapBaseline;
    // The platform and the sizes measured: the window's and the plot's (the bare plot's too).
    const QSize window = view->window()->size();
    const QSize plot = chart.findChild<QCustomPlot*>()->size();
    state.SetLabel(QStringLiteral("%1, window %2x%3, plot %4x%5")
                       .arg(QGuiApplication::platformName())
                       .arg(window.width())
                       .arg(window.height())
                       .arg(plot.width())
                       .arg(plot.height())
                       .toStdString());
}
BENCHMARK(TuningViewTick)
    ->ArgName("all_series")
    ->Arg(kShownAtStart)
    ->Arg(kAllSeries)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

bool Connect(velmora::link::LinkContext& link) {
    if (link.device.Open(velmora::build::kUsbVendorId, velmora::build::kUsbProductId) != 0) {
        return false;
    }
    link.connected.store(1);
    std::array<std::uint8_t, velmora::link::kLongReplySize> reply{};
    if (!velmora::link::CMD_CONNECT(link, reply)) {
        return false;
    }
    link.connectionValue.store(
        velmora::link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                           qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
    link.handshaken.store(true);
    return true;
}

void PollSetRequests(benchmark::State& state) {
    velmora::link::LinkContext link(
        velmora::sim::MakeSimBackend(velmora::sim::MakeRealTimeMachine()));
    if (!Connect(link)) {
        state.SkipWithError("no simulated controller");
        return;
    }
    std::array<std::uint8_t, velmora::link::kLongReplySize> reply{};
    std::vector<double> times;
    std::uint64_t failures = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool ok = velmora::link::CMD_READ_STATUS(link, reply) &&
                        velmora::link::CMD_READ_AXIS_FEEDBACK(link, reply);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        failures += ok ? 0 : 1;
    }
    state.counters["pair_p50_us"] = Percentile(times, 0.5);
    state.counters["pair_p99_us"] = Percentile(times, 0.99);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(PollSetRequests)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform's screen is 800 x 800 unless it is told otherwise, too small for
    // the window: the view would be shown scrolled with most of its plot out of sight. It is
    // given a screen of 1920 x 1080 instead.
    QTemporaryDir screenFolder;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && screenFolder.isValid()) {
        const QString path = screenFolder.filePath(QStringLiteral("offscreen.json"));
        QFile screens(path);
        if (screens.open(QIODevice::WriteOnly) &&
            screens.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
                              "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96,
                              "dpr": 1}]})") > 0 &&
            screens.flush()) {
            qputenv("QT_QPA_PLATFORM",
                    QStringLiteral("offscreen:configfile=%1").arg(path).toUtf8());
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QStandardPaths::setTestModeEnabled(true);
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
