// What the link costs per exchange: SendRequest over an in-process device that answers at once,
// and over one that answers after 250 us (the USB high-speed round trip), each beside the same
// device driven directly, without the link, and with the session being recorded. Every heap
// allocation in the process is counted.
#include "capture/SessionRecorder.h"
#include "link/CPH2DeviceFileInfo.h"
#include "link/CheckWord.h"
#include "link/Commands.h"
#include "link/LinkContext.h"
#include "link/PacketExchange.h"

#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace {

std::atomic<std::uint64_t> gAllocations{0};

} // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace velmora::link {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kVendor = 0x1D50;
constexpr std::uint16_t kProduct = 0x61A0;

// A controller in this process: a write is taken at once, the read gets a 508-byte reply echoing
// the request, either at once or from a responder thread after the configured latency. Nothing
// is allocated per transfer.
class LoopbackBackend final : public UsbBackend {
public:
    explicit LoopbackBackend(std::chrono::microseconds latency) : latency_(latency) {
        if (latency_.count() > 0) {
            responder_ = std::thread([this] { Respond(); });
        }
    }
    ~LoopbackBackend() override {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (responder_.joinable()) {
            responder_.join();
        }
    }

    std::vector<UsbDeviceIds> Candidates(UsbDeviceIds /*wanted*/) override {
        return {{kVendor, kProduct}};
    }
    UsbStatus Open(std::size_t) override { return UsbStatus::Ok; }
    std::vector<UsbEndpoint> Endpoints() override {
        return {{0x01, UsbTransferType::Bulk}, {0x81, UsbTransferType::Bulk}};
    }
    UsbStatus SubmitWrite(TransferSlot, std::uint8_t, std::span<const std::uint8_t> data,
                          TransferCompletion& completion) override {
        header_[0] = data[0];
        header_[1] = data[1];
        completion.Complete(UsbStatus::Ok, data.size());
        return UsbStatus::Ok;
    }
    UsbStatus SubmitRead(TransferSlot, std::uint8_t, std::span<std::uint8_t> buffer,
                         TransferCompletion& completion) override {
        buffer[0] = header_[0];
        buffer[1] = header_[1];
        buffer[3] = 0;
        if (latency_.count() == 0) {
            completion.Complete(UsbStatus::Ok, kReplySize);
            return UsbStatus::Ok;
        }
        {
            const std::lock_guard lock(mutex_);
            pending_ = &completion;
            due_ = Clock::now() + latency_;
        }
        wake_.notify_one();
        return UsbStatus::Ok;
    }
    bool Cancel(TransferSlot) override {
        const std::lock_guard lock(mutex_);
        if (pending_ != nullptr) {
            pending_->Complete(UsbStatus::Cancelled, 0);
            pending_ = nullptr;
        }
        return true;
    }
    void Close() override {}

private:
    static constexpr std::size_t kReplySize = 508;

    void Respond() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
            if (stopping_) {
                return;
            }
            const auto due = due_;
            lock.unlock();
            // Sleep most of the way, then spin: the system timer alone overshoots by tens of us.
            std::this_thread::sleep_until(due - std::chrono::microseconds(60));
            while (Clock::now() < due) {
            }
            lock.lock();
            if (pending_ != nullptr) {
                pending_->Complete(UsbStatus::Ok, kReplySize);
                pending_ = nullptr;
            }
        }
    }

    std::chrono::microseconds latency_;
    std::array<std::uint8_t, 2> header_{};
    std::mutex mutex_;
    std::condition_variable wake_;
    TransferCompletion* pending_ = nullptr;
    Clock::time_point due_;
    bool stopping_ = false;
    std::thread responder_;
};

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/exchange"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

// SendRequest: the check word is stamped by the caller as every builder does.
void BmSendRequest(benchmark::State& state) {
    LinkContext link(std::make_unique<LoopbackBackend>(std::chrono::microseconds(state.range(0))),
                     kVendor, kProduct);
    if (link.device.Open(kVendor, kProduct) != 0) {
        state.SkipWithError("device did not open");
        return;
    }
    link.connected.store(1);
    link.handshaken.store(true);
    link.connectionValue.store(0x12345678);
    std::array<std::uint8_t, 32> request{10, 3};
    std::array<std::uint8_t, 508> reply{};
    const auto before = gAllocations.load();
    for (auto _ : state) {
        StampCheckWord(request, link.connectionValue.load());
        if (!SendRequest(link, request, reply)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK(BmSendRequest)->Arg(0)->Arg(250)->UseRealTime();

// SendRequest while the session is recorded into a capture file (one write per exchange); the
// difference to BmSendRequest is what recording costs.
void BmSendRequestRecorded(benchmark::State& state) {
    QTemporaryDir dir;
    capture::SessionRecorder recorder;
    if (!recorder.Start(dir.filePath(QStringLiteral("bench.pcap")), std::int64_t{1} << 40,
                        nullptr)) {
        state.SkipWithError("recording did not start");
        return;
    }
    LinkContext link(std::make_unique<LoopbackBackend>(std::chrono::microseconds(state.range(0))),
                     kVendor, kProduct);
    link.device.SetTransferObserver(&recorder, capture::kControllerDeviceNumber);
    if (link.device.Open(kVendor, kProduct) != 0) {
        state.SkipWithError("device did not open");
        return;
    }
    link.connected.store(1);
    link.handshaken.store(true);
    std::array<std::uint8_t, 32> request{10, 3};
    std::array<std::uint8_t, 508> reply{};
    const auto before = gAllocations.load();
    for (auto _ : state) {
        StampCheckWord(request, link.connectionValue.load());
        if (!SendRequest(link, request, reply)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply.data());
    }
    ReportAllocations(state, before);
    state.counters["bytes/exchange"] = benchmark::Counter(static_cast<double>(recorder.Size()) /
                                                          static_cast<double>(state.iterations()));
}
BENCHMARK(BmSendRequestRecorded)->Arg(0)->Arg(250)->UseRealTime();

// The whole builder of the status command, copying the record to the caller.
void BmReadStatusCommand(benchmark::State& state) {
    LinkContext link(std::make_unique<LoopbackBackend>(std::chrono::microseconds(state.range(0))),
                     kVendor, kProduct);
    if (link.device.Open(kVendor, kProduct) != 0) {
        state.SkipWithError("device did not open");
        return;
    }
    link.connected.store(1);
    link.handshaken.store(true);
    std::array<std::uint8_t, 508> record{};
    const auto before = gAllocations.load();
    for (auto _ : state) {
        if (!CMD_READ_STATUS(link, record)) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(record.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK(BmReadStatusCommand)->Arg(0)->Arg(250)->UseRealTime();

// The same device driven without the link: submit, wait for the completion, nothing else. The
// difference to BM_SendRequest is what the link adds.
void BmDeviceAlone(benchmark::State& state) {
    LoopbackBackend device{std::chrono::microseconds(state.range(0))};
    PairSignal signal;
    std::array<std::uint8_t, 32> request{10, 3};
    std::array<std::uint8_t, 3072> reply{};
    const auto before = gAllocations.load();
    for (auto _ : state) {
        signal.Arm(signal.Write());
        signal.Arm(signal.Read());
        device.SubmitWrite({0, TransferDirection::Write}, 0x01, request, signal.Write());
        device.SubmitRead({0, TransferDirection::Read}, 0x81, reply, signal.Read());
        signal.WaitReaped(signal.Read());
        benchmark::DoNotOptimize(reply.data());
    }
    ReportAllocations(state, before);
}
BENCHMARK(BmDeviceAlone)->Arg(0)->Arg(250)->UseRealTime();

} // namespace
} // namespace velmora::link

BENCHMARK_MAIN();
