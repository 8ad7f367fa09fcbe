// UI event-loop latency while the simulated controller holds back every reply, with the
// Configuration view's 50 ms poll (status, four light modules, version record and platen
// identity) run two ways:
//   UiThreadTimer  a QTimer on the event loop making the exchanges itself, as the views did;
//   PollScheduler  the same steps on the poll scheduler's thread, replies posted back.
// A prober thread posts a time-stamped event every 2 ms; the latency of one probe is the time
// from its posting to its handling on the event loop. Reported as p50/p99/max in ms, with the
// status records the model received per second to show the polling really ran.
// Arg: the reply latency in ms (90 ms keeps each exchange just inside the transfer's 100 ms wait,
// so the link stays up while every reply is late).

#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "machine/RecordingCommandPort.h"
#include "machine/model/ControllerModel.h"
#include "machine/polling/PollScheduler.h"
#include "machine/polling/PollSteps.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

namespace velmora::machine {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kProbeEvent = QEvent::User + 0x300;
constexpr std::size_t kSamples = 2000;
constexpr auto kProbeSpacing = 2ms;

class ProbeEvent : public QEvent {
public:
    ProbeEvent() : QEvent(static_cast<QEvent::Type>(kProbeEvent)), posted(Clock::now()) {}
    Clock::time_point posted;
};

// The frame's part: controller messages to the model; and the probes' clock.
class LoopWatch : public QObject {
public:
    explicit LoopWatch(ControllerModel& model) : model_(model) {}
    bool event(QEvent* event) override {
        if (const link::ReplyEvent* message = link::ReceiveControllerMessage(event)) {
            model_.HandleReply(*message);
            return true;
        }
        const int type = static_cast<int>(event->type());
        if (type == kProbeEvent) {
            const auto late = Clock::now() - static_cast<ProbeEvent*>(event)->posted;
            latencies.push_back(std::chrono::duration<double, std::milli>(late).count());
            if (latencies.size() >= kSamples && loop != nullptr) {
                loop->quit();
            }
            return true;
        }
        return QObject::event(event);
    }
    std::vector<double> latencies;
    QEventLoop* loop = nullptr;

private:
    ControllerModel& model_;
};

enum class Mode { UiThreadTimer, PollScheduler };

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void PollLatency(benchmark::State& state, Mode mode) {
    const auto machine = sim::MakeRealTimeMachine();
    link::LinkContext link(sim::MakeSimBackend(machine));
    velmora::test::RecordingCommandPort commands;
    ControllerModel model(commands, [] { return Resolutions{}; });
    LoopWatch watch(model);
    int statuses = 0;
    QObject::connect(&model, &ControllerModel::StatusReceived, [&statuses] { ++statuses; });
    if (!link::StartLink(link, &watch)) {
        state.SkipWithError("the link did not start");
        return;
    }
    const auto connectBy = Clock::now() + 5s;
    while (!model.LinkUp() && Clock::now() < connectBy) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!model.LinkUp()) {
        state.SkipWithError("no connection to the simulator");
        link::StopLink(link);
        return;
    }
    const auto replyLatency = std::chrono::milliseconds(state.range(0));
    machine->WithFaults([&](sim::FaultInjector& faults) { faults.SetLatency(replyLatency); });

    for (auto _ : state) {
        watch.latencies.clear();
        statuses = 0;
        const auto steps = ConfigurationPollSteps(link, model);
        QTimer uiTimer;
        PollScheduler polls;
        if (mode == Mode::UiThreadTimer) {
            uiTimer.setInterval(kConfigurationPollPeriod);
            QObject::connect(&uiTimer, &QTimer::timeout, [&steps] {
                for (const auto& step : steps) {
                    step();
                }
            });
            uiTimer.start();
        } else {
            polls.SetPollSet("configuration", kConfigurationPollPeriod, steps);
        }
        std::atomic<bool> probing{true};
        std::thread prober([&] {
            auto next = Clock::now();
            while (probing.load()) {
                QCoreApplication::postEvent(&watch, new ProbeEvent);
                next += kProbeSpacing;
                std::this_thread::sleep_until(next);
            }
        });
        const auto start = Clock::now();
        QEventLoop loop;
        watch.loop = &loop;
        loop.exec();
        watch.loop = nullptr;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        probing = false;
        prober.join();
        uiTimer.stop();
        polls.RemovePollSet("configuration");
        state.counters["p50_ms"] = Percentile(watch.latencies, 0.50);
        state.counters["p99_ms"] = Percentile(watch.latencies, 0.99);
        state.counters["max_ms"] = Percentile(watch.latencies, 1.0);
        state.counters["status_per_s"] = statuses / seconds;
    }
    machine->WithFaults([](sim::FaultInjector& faults) { faults.SetLatency(0us); });
    link::StopLink(link);
    QCoreApplication::processEvents(); // posted probes and replies die with their events
}

void BmUiLatencyPollOnUiThread(benchmark::State& state) {
    PollLatency(state, Mode::UiThreadTimer);
}
void BmUiLatencyPollScheduler(benchmark::State& state) {
    PollLatency(state, Mode::PollScheduler);
}
BENCHMARK(BmUiLatencyPollOnUiThread)
    ->Arg(0)
    ->Arg(90)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BmUiLatencyPollScheduler)
    ->Arg(0)
    ->Arg(90)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora::machine

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
