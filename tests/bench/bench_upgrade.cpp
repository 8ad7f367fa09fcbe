// A firmware download of a large package through the simulated controller, whose replies arrive
// after a fixed latency, against the floor set by the controller alone: one reply latency per
// 512-byte chunk. The installation wait runs on the simulator's stepped clock, so only the
// download itself is timed.
#include "firmware/ComponentTags.h"
#include "firmware/PackageBuilder.h"
#include "firmware/UpgradePreparation.h"
#include "firmware/UpgradeStream.h"
#include "firmware/UpgradeWorker.h"
#include "link/Commands.h"
#include "sim/FactoryConfiguration.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>

namespace velmora::firmware {
namespace {

using namespace std::chrono_literals;

class SteppedSleeper final : public UpgradeSleeper {
public:
    explicit SteppedSleeper(sim::SteppedClock& clock) : clock_(clock) {}
    void SleepFor(std::chrono::milliseconds duration) override { clock_.Advance(duration); }

private:
    sim::SteppedClock& clock_;
};

// A link opened and connected by hand: no link thread, nothing polls beside the worker.
bool Connect(link::LinkContext& link) {
    if (link.device.Open(link.VendorId(), link.ProductId()) != 0) {
        return false;
    }
    link.connected.store(1);
    link.handshaken.store(true);
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_CONNECT(link, reply)) {
        return false;
    }
    link.connectionValue.store(
        link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                  qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
    return true;
}

void BmUpgradeThroughSimulator(benchmark::State& state) {
    const auto latency = std::chrono::microseconds(state.range(0));
    const qsizetype imageSize = state.range(1);
    ComponentEntry light;
    light.tag = tags::kLITE;
    light.identifier = sim::LightModel(0x9243, 1, sim::LightClass::Coax);
    light.version = {1, 9, 4};
    light.payload = QByteArray(imageSize, '\x5A');
    PackageBuilder builder;
    builder.Add(light);
    const QByteArray bytes = builder.Build();
    const std::uint32_t padded = PaddedStreamLength(static_cast<std::uint32_t>(imageSize) + 20U);
    const std::uint32_t chunks = (padded - 20U) / 512U;

    for (auto _ : state) {
        state.PauseTiming();
        auto clock = std::make_shared<sim::SteppedClock>();
        auto machine = std::make_shared<sim::SimulatedMachine>(clock);
        machine->WithFaults([latency](sim::FaultInjector& f) { f.SetLatency(latency); });
        link::LinkContext link(sim::MakeSimBackend(machine));
        SteppedSleeper sleeper(*clock);
        PreparedUpgrade prepared =
            Connect(link) ? PrepareUpgradeFromBytes(link, bytes) : PreparedUpgrade{};
        if (prepared.status != PreparationStatus::Ready) {
            state.SkipWithError("the simulated controller could not be prepared");
            return;
        }
        UpgradeWorker worker(link, std::move(*prepared.package), nullptr, sleeper);
        state.ResumeTiming();

        if (worker.Run() != UpgradeOutcome::Done) {
            const QString why =
                worker.Failure() ? UpgradeFailureLine(*worker.Failure()) : QStringLiteral("failed");
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
    }
    const double floorSeconds =
        static_cast<double>(chunks) * 1e-6 * static_cast<double>(latency.count());
    state.counters["chunks"] = chunks;
    state.counters["floor_s"] = floorSeconds;
    state.counters["MiB/s"] = benchmark::Counter(static_cast<double>(imageSize) / (1024.0 * 1024.0),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    state.counters["chunk_us"] = benchmark::Counter(static_cast<double>(chunks),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// 8 MiB at the USB high-speed round trip, and at no latency (the tool's own cost per chunk).
BENCHMARK(BmUpgradeThroughSimulator)
    ->Args({250, 8 << 20})
    ->Args({0, 8 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace
} // namespace velmora::firmware

BENCHMARK_MAIN();
