// The link against the simulated controller, as the tool sees it: status round trips per second
// with p50/p99 latency in process and over loopback TCP through velmora-sim's server, and a
// 1 MiB firmware stream against a controller that answers each chunk after 250 us, measured
// against its floor of 2048 x 250 us.
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/socket/SocketBackend.h"
#include "sim/FirmwareInstaller.h"
#include "sim/SimBackend.h"
#include "sim/SimServerThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace velmora::sim {
namespace {
using Clock = std::chrono::steady_clock;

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

// A connected link on backend, or null when nothing connected within two seconds.
std::unique_ptr<link::LinkContext> Connected(std::unique_ptr<link::UsbBackend> backend,
                                             ConnectWatch& watch) {
    auto link = std::make_unique<link::LinkContext>(std::move(backend));
    if (!link::StartLink(*link, &watch)) {
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (watch.connects.load() == 0 && Clock::now() < deadline) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return watch.connects.load() > 0 ? std::move(link) : nullptr;
}

void StatusRoundTrips(benchmark::State& state, std::unique_ptr<link::LinkContext> link) {
    if (!link) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    std::array<std::uint8_t, link::kLongReplySize> record{};
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!link::CMD_READ_STATUS(*link, record)) {
            state.SkipWithError("status request failed");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
        state.counters["round_trips_per_s"] =
            benchmark::Counter(static_cast<double>(micros.size()), benchmark::Counter::kIsRate);
    }
    link::StopLink(*link);
}

void BmStatusInProcess(benchmark::State& state) {
    ConnectWatch watch;
    StatusRoundTrips(state, Connected(MakeSimBackend(MakeRealTimeMachine()), watch));
}
BENCHMARK(BmStatusInProcess)->UseRealTime()->MinTime(1.0);

void BmStatusOverLoopbackTcp(benchmark::State& state) {
    const auto machine = MakeRealTimeMachine();
    SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ConnectWatch watch;
    StatusRoundTrips(state, Connected(std::make_unique<link::SocketBackend>(
                                          *link::ParseDeviceChoice(address, nullptr)),
                                      watch));
}
BENCHMARK(BmStatusOverLoopbackTcp)->UseRealTime()->MinTime(1.0);

// 1 MiB of component data in 2048 chunks of 512 bytes (plus the closing chunk), each answered
// after the argument's latency in us: with 250 us the floor is 2048 x 250 us = 512 ms per
// stream; with 0 the run shows what the link and the simulator themselves cost per chunk.
void BmFirmwareStream1MiB(benchmark::State& state) {
    const auto latency = std::chrono::microseconds(state.range(0));
    const auto machine = MakeRealTimeMachine();
    ConnectWatch watch;
    const auto link = Connected(MakeSimBackend(machine), watch);
    if (!link) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    machine->WithFaults([latency](FaultInjector& f) { f.SetLatency(latency); });
    constexpr std::uint32_t kBytes = 1024 * 1024;
    constexpr std::size_t kChunks = kBytes / 512 + 1;
    std::array<std::uint8_t, 20> head{};
    qToLittleEndian<quint32>(ComponentTag("PLAT"), head.data());
    qToLittleEndian<quint32>(kBytes, head.data() + 4);
    std::array<std::uint8_t, 512> chunk{};
    chunk.fill(0x5A);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::uint8_t status = 0xFF;
        bool ok = link::CMD_FW_UPGRADE_BEGIN(*link, kPackageMagic, kBytes, status) && status == 0 &&
                  link::CMD_FW_COMPONENT_BEGIN(*link, head);
        for (std::size_t i = 0; ok && i < kChunks; ++i) {
            ok = link::CMD_FW_COMPONENT_DATA(*link, chunk, status);
        }
        if (!ok || status != 240) {
            state.SkipWithError("the stream was not taken");
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double floor = 2048 * std::chrono::duration<double>(latency).count();
    if (state.iterations() > 0) {
        const double stream = seconds / static_cast<double>(state.iterations());
        state.counters["stream_s"] = stream;
        state.counters["us_per_chunk"] = stream / static_cast<double>(kChunks) * 1e6;
        if (floor > 0.0) {
            state.counters["floor_s"] = floor;
            state.counters["ratio_to_floor"] = stream / floor;
        }
    }
    link::StopLink(*link);
}
BENCHMARK(BmFirmwareStream1MiB)
    ->Arg(0)
    ->Arg(100)
    ->Arg(250)
    ->UseRealTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora::sim

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
