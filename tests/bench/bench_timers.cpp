// The tool's timer threads together against the simulated controller on real time: the trigger
// recorder at 1 ms (the controller generating 5000 triggers a second), the USB log at 50 ms and a
// 20 ms status poll, each on its own thread, for VELMORA_BENCH_SECONDS (default 60 s).
// Reported for the recorder, from its own timer: ticks, missed ticks (deadlines that passed
// without a tick), tick lateness p50/p99 (10 µs steps) and max in µs; and the records the
// controller produced, the file received and the records lost; the status polls made.
// BmBareTimer is the floor the recorder is judged against: the same 1 ms real-time timer with
// an empty tick and nothing else running, for as long, with the same figures.

#include "link/Commands.h"
#include "link/LinkContext.h"
#include "link/MachineStatus.h"
#include "link/records/SyncSettings.h"
#include "machine/LogFolder.h"
#include "machine/console/LogPieces.h"
#include "machine/console/UsbLog.h"
#include "machine/polling/PeriodicTimer.h"
#include "machine/triggers/TriggerRecorder.h"
#include "sim/SimBackend.h"
#include "sim/SimClock.h"
#include "sim/SimulatedMachine.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <velmora/BuildSettings.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kExpSyncIn = 1U << 5;
constexpr std::uint32_t kTriggerHz = 5000;

std::chrono::seconds RunTime() {
    const char* text = std::getenv("VELMORA_BENCH_SECONDS");
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

bool Connect(link::LinkContext& link) {
    if (link.device.Open(build::kUsbVendorId, build::kUsbProductId) != 0) {
        return false;
    }
    link.connected.store(1);
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_CONNECT(link, reply)) {
        return false;
    }
    link.connectionValue.store(
        link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                  qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
    link.handshaken.store(true);
    return true;
}

bool WriteSync(link::LinkContext& link, records::SyncAction action) {
    records::SyncSettings settings;
    settings.enableMask = kExpSyncIn;
    settings.triggerMode = static_cast<std::uint16_t>(records::TriggerMode::Periodic);
    settings.triggerPeriod = 100'000'000 / kTriggerHz;
    settings.triggerCount = 1000;
    settings.field1A = 300;
    settings.action = static_cast<std::uint16_t>(action);
    std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
    records::EncodeSyncSettings(settings, bytes);
    return link::CMD_WRITE_SYNC_SETTINGS(link, bytes);
}

std::uint32_t TriggerCount(link::LinkContext& link) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    return link::CMD_READ_STATUS(link, reply) ? link::DecodeMachineStatus(reply).triggerCount : 0;
}

std::uint64_t Queued(link::LinkContext& link) {
    std::uint64_t total = 0;
    std::array<std::uint8_t, link::kTriggerRecordsSize> block{};
    std::uint32_t count = 1;
    while (count > 0 && link::CMD_READ_TRIGGER_RECORDS(link, count, block)) {
        total += count;
    }
    return total;
}

void ReportTimer(benchmark::State& state, const PeriodicTimer& timer) {
    const auto micros = [](PeriodicTimer::Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count();
    };
    state.counters["ticks"] = static_cast<double>(timer.Ticks());
    state.counters["missed_ticks"] = static_cast<double>(timer.MissedTicks());
    state.counters["late_p50_us"] = micros(timer.JitterPercentile(0.50));
    state.counters["late_p99_us"] = micros(timer.JitterPercentile(0.99));
    state.counters["late_max_us"] = micros(timer.MaxJitter());
    state.counters["real_time"] = timer.RealTimeGranted() ? 1.0 : 0.0;
}

void BmBareTimer(benchmark::State& state) {
    PeriodicTimer timer;
    for (auto _ : state) {
        timer.Start(
            1ms, [] {}, TimerPriority::RealTime);
        std::this_thread::sleep_for(RunTime());
        timer.Stop();
        timer.Join();
    }
    ReportTimer(state, timer);
}
BENCHMARK(BmBareTimer)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BmTimersTogether(benchmark::State& state) {
    auto machine = std::make_shared<sim::SimulatedMachine>(std::make_shared<sim::RealTimeClock>());
    link::LinkContext link(sim::MakeSimBackend(machine));
    QTemporaryDir dir;
    if (!Connect(link) || !dir.isValid()) {
        state.SkipWithError("no simulated controller");
        return;
    }
    const std::chrono::seconds runTime = RunTime();
    LogFolder folder;
    folder.SetPath(dir.path());

    TriggerRecorder recorder(ReadTriggerRecordsFrom(link));
    UsbLog usbLog(folder, ReadLogPieces(link));
    PeriodicTimer poll;
    std::atomic<std::uint64_t> polls{0};

    for (auto _ : state) {
        WriteSync(link, records::SyncAction::ClearCount);
        QString error;
        if (!recorder.StartFile(dir.filePath(QStringLiteral("triggers.dat")), error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        usbLog.Toggle();
        poll.Start(20ms, [&] {
            std::array<std::uint8_t, link::kLongReplySize> reply{};
            if (link::CMD_READ_STATUS(link, reply)) {
                polls.fetch_add(1);
            }
        });
        WriteSync(link, records::SyncAction::Apply);
        std::this_thread::sleep_for(runTime);
        WriteSync(link, records::SyncAction::Disable);
        // What the controller queued before the disable still reaches the file.
        std::this_thread::sleep_for(200ms);
        recorder.Stop();
        poll.Stop();
        poll.Join();
        usbLog.Toggle();
    }

    const auto produced = static_cast<double>(TriggerCount(link));
    const auto queued = static_cast<double>(Queued(link));
    const auto written = static_cast<double>(recorder.RecordsWritten());

    ReportTimer(state, recorder.Timer());
    state.counters["records_produced"] = produced;
    state.counters["records_written"] = written;
    state.counters["records_lost"] = produced - written - queued;
    state.counters["status_polls"] = static_cast<double>(polls.load());
    state.counters["usb_log_failed"] = usbLog.TakeFailure().isEmpty() ? 0.0 : 1.0;
}
BENCHMARK(BmTimersTogether)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace velmora::machine

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
