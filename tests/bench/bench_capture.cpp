// bench_capture: the Tuning view's servo-rate capture against velmora-sim in another process,
// over loopback TCP, on real time.
//   Capture/capture:0|1  velmora-sim is started as a child process listening on a free port;
//                        for VELMORA_BENCH_SECONDS (default 5 s) the main thread stands for the
//                        UI thread. Every 20 ms a poll thread of its own reads the status and
//                        the X axis's servo record (as the view's poll set does, off the UI
//                        thread) and hands both to the main thread, which decodes them as the
//                        live plot takes them. With capture (1) the X axis also moves between
//                        two positions, a move sent from the main thread each time the last
//                        leg ended, and ServoSampler reads the axis every millisecond on its
//                        timer thread; on each 20 ms tick the main thread drains it and cuts
//                        and measures the legs (MoveCapture, AnalyseStep), as the view does.
//                        Reported: samples_per_s (records the sampler took, repeats dropped),
//                        gap_p99_ms (controller time between consecutive records taken),
//                        legs (measured), ui_share_pct (the main thread's CPU time over the
//                        wall time of the run).
// Built with the benchmarks (VELMORA_BUILD_BENCHMARKS=ON); the child is the velmora-sim built
// beside it.

#include "BenchFigures.h"
#include "config/ParameterCommands.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/DeviceChoice.h"
#include "link/LinkContext.h"
#include "link/MachineStatus.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/MoveRecord.h"
#include "link/socket/SocketBackend.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/ServoSampler.h"
#include "machine/stepresponse/StepAnalysis.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using velmora::bench::Percentile;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTickMs = 20;
constexpr int kAxis = 0;
constexpr std::array<double, 2> kPositionsMm = {100.0, 110.0};

std::chrono::seconds RunTime() {
    const char* text = std::getenv("VELMORA_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 5);
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class ConnectWatch : public QObject {
public:
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == link::WM_CTRL_CONNECTED) {
            connects.fetch_add(1);
            return true;
        }
        return QObject::event(e);
    }
    std::atomic<int> connects{0};
};

// velmora-sim on a free loopback port; killed when this goes.
class SimProcess {
public:
    SimProcess() {
        sim_.setStandardInputFile(QProcess::nullDevice());
        sim_.start(QStringLiteral(VELMORA_SIM_PROGRAM),
                   {QStringLiteral("--listen"), QStringLiteral("tcp://127.0.0.1:0")});
    }
    ~SimProcess() {
        if (sim_.state() != QProcess::NotRunning) {
            sim_.kill();
            sim_.waitForFinished(10000);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    QString Address() {
        static const QRegularExpression kListening(QStringLiteral("listening on (\\S+)"));
        while (!sim_.canReadLine() && sim_.waitForReadyRead(10000)) {
        }
        const QRegularExpressionMatch m = kListening.match(QString::fromUtf8(sim_.readLine()));
        return m.hasMatch() ? m.captured(1) : QString();
    }

private:
    QProcess sim_;
};

bool SendMove(link::LinkContext& link, double targetMm, const config::AxisDefineParams& define) {
    records::MoveRecord move;
    move.axisMask = 1U << kAxis;
    move.target[kAxis] = targetMm;
    move.velocity[kAxis] = define.fTrajSpeedLimit;
    move.acceleration[kAxis] = define.fTrajAccDecLimit;
    move.jerk[kAxis] = define.fTrajJerkLimit;
    std::array<std::uint8_t, records::MoveRecord::kSize> bytes{};
    records::EncodeMoveRecord(move, bytes);
    return link::CMD_MOVE(link, bytes);
}

void BmCapture(benchmark::State& state) {
    const bool capturing = state.range(0) != 0;
    SimProcess sim;
    const QString address = sim.Address();
    const auto choice = link::ParseDeviceChoice(address, nullptr);
    if (address.isEmpty() || !choice) {
        state.SkipWithError("velmora-sim did not start");
        return;
    }
    ConnectWatch watch;
    link::LinkContext link(std::make_unique<link::SocketBackend>(*choice));
    link::StartLink(link, &watch);
    const auto deadline = Clock::now() + 5s;
    while (watch.connects.load() == 0 && Clock::now() < deadline) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // The controller leaves Initialization 800 ms after it came up.
    QThread::msleep(1000);
    config::AxisDefineSet define{};
    config::AxisTuningSet tuning{};
    if (watch.connects.load() == 0 || !config::ReadDefineSet(link, define) ||
        !config::ReadTuningSet(link, tuning)) {
        state.SkipWithError("no connection to velmora-sim");
        return;
    }
    const double perMm = static_cast<double>(define[kAxis].uiLinearResolution);

    machine::ServoSampler sampler(machine::ReadAxisSampleFrom(link));
    machine::MoveCapture capture(tuning[kAxis].uiSettleCountWindow);
    std::vector<records::AxisTuningSample> batch;
    std::vector<double> gapsMs;
    std::optional<std::int64_t> lastNs;
    int legs = 0;
    std::size_t next = 0; // the position the next move goes to
    std::uint64_t plotted = 0;

    // The main thread's share of the live plot: the poll thread's replies, decoded.
    std::atomic<bool> polling{true};
    std::thread poll([&] {
        auto due = Clock::now();
        while (polling.load()) {
            std::array<std::uint8_t, link::kLongReplySize> status{};
            std::array<std::uint8_t, link::kLongReplySize> feedback{};
            const bool read =
                link::CMD_READ_STATUS(link, status) && link::CMD_READ_AXIS_FEEDBACK(link, feedback);
            if (read) {
                QMetaObject::invokeMethod(
                    qApp,
                    [status, feedback, &plotted] {
                        benchmark::DoNotOptimize(link::DecodeMachineStatus(status));
                        benchmark::DoNotOptimize(records::DecodeAxisTuningSample(
                            std::span(feedback)
                                .subspan(records::AxisTuningSampleOffset(kAxis))
                                .first<records::AxisTuningSample::kSize>()));
                        ++plotted;
                    },
                    Qt::QueuedConnection);
            }
            due += std::chrono::milliseconds(kTickMs);
            std::this_thread::sleep_until(due);
        }
    });

    const auto moveOn = [&] {
        const double target = kPositionsMm[next];
        next = 1 - next;
        capture.Commanded(static_cast<std::int32_t>(std::lround(target * perMm)));
        SendMove(link, target, define[kAxis]);
    };
    const auto tick = [&] {
        if (!capturing) {
            return;
        }
        batch.clear();
        sampler.Drain(batch);
        for (const records::AxisTuningSample& sample : batch) {
            if (lastNs) {
                gapsMs.push_back(static_cast<double>(sample.timeNs - *lastNs) / 1e6);
            }
            lastNs = sample.timeNs;
            if (auto leg = capture.Take(sample)) {
                if (machine::AnalyseStep(leg->records, capture.Band(), leg->end,
                                         leg->commandedTarget)) {
                    ++legs;
                }
                moveOn();
            }
        }
    };

    double cpuMs = 0.0;
    double wallMs = 0.0;
    for (auto _ : state) {
        if (capturing) {
            capture.SetCycling(true);
            sampler.Start(kAxis);
            moveOn();
        }
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, tick);
        timer.start(kTickMs);
        const double cpuStart = ThreadCpuMs();
        const auto start = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(RunTime(), &loop, &QEventLoop::quit);
        loop.exec();
        timer.stop();
        wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        cpuMs = ThreadCpuMs() - cpuStart;
        sampler.Stop();
    }
    polling.store(false);
    poll.join();
    link::StopLink(link);

    const double seconds = wallMs / 1e3;
    state.counters["ui_share_pct"] = 100.0 * cpuMs / wallMs;
    state.counters["plot_ticks_per_s"] = static_cast<double>(plotted) / seconds;
    if (capturing) {
        state.counters["samples_per_s"] = static_cast<double>(sampler.Taken()) / seconds;
        state.counters["gap_p99_ms"] = Percentile(gapsMs, 0.99);
        state.counters["gap_max_ms"] = Percentile(gapsMs, 1.0);
        state.counters["legs"] = legs;
        state.counters["failed_reads"] = static_cast<double>(sampler.FailedReads());
    }
}
BENCHMARK(BmCapture)->ArgName("capture")->Arg(0)->Arg(1)->Iterations(1)->UseRealTime();

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
