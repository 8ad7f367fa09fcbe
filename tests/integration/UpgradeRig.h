/*
 * Connects a test to a simulated machine over a real link, with a tap on the backend, so that a
 * test can check both what an upgrade sent and what it posted. SetUp wraps the simulator's backend
 * in the tap, gives it to the link context and waits for the connected message; Prepared then
 * turns a builder's bytes into a package for that link. Posted events reach the log while WaitFor
 * pumps the Qt queue, so checks on them have to follow a wait, whereas the tap's counts can be
 * read directly. The upgrade's waits and the machine share one stepped clock.
 */
#pragma once

// The simulated controller on a stepped clock behind a real link thread, a recorder for the
// events an upgrade posts, and packages made with the real builder. The upgrade's waits step
// the controller's clock, so a two-second settle costs nothing.

#include "firmware/ComponentTags.h"
#include "firmware/PackageBuilder.h"
#include "firmware/UpgradeMessages.h"
#include "firmware/UpgradePreparation.h"
#include "firmware/UpgradeSleeper.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/ReplyEvent.h"
#include "sim/FactoryConfiguration.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::firmware::test {

// Every upgrade event and link message, in arrival order.
class EventLog : public QObject {
public:
    struct Entry {
        int type = 0;
        int value = 0; // percent, notice code, or 0
        UpgradeState state = UpgradeState::Downloading;
        QString text;
    };

    // Events it knows are logged and claimed by returning true; others go on to QObject::event. A
    // controller message is logged by type alone, with the default value and state.
    bool event(QEvent* e) override {
        const bool controllerMessage = link::ReceiveControllerMessage(e) != nullptr;
        Entry entry{static_cast<int>(e->type()), 0, UpgradeState::Downloading, {}};
        if (e->type() == static_cast<QEvent::Type>(WM_UPGRADE_PROGRESS)) {
            const auto* p = static_cast<UpgradeProgressEvent*>(e);
            entry.value = p->Percent();
            entry.state = p->State();
        } else if (e->type() == static_cast<QEvent::Type>(WM_UPGRADE_COMPONENT)) {
            entry.text = static_cast<UpgradeComponentEvent*>(e)->Text();
        } else if (e->type() == static_cast<QEvent::Type>(WM_UPGRADE_NOTIFY)) {
            entry.value = static_cast<UpgradeNotifyEvent*>(e)->Code();
        } else if (!controllerMessage) {
            return QObject::event(e);
        }
        entries.push_back(entry);
        return true;
    }

    // Download progress is left out, so the result is the sequence of phases after it. Repeated
    // states are kept, not merged.
    std::vector<UpgradeState> States() const {
        std::vector<UpgradeState> states;
        for (const Entry& e : entries) {
            if (e.type == WM_UPGRADE_PROGRESS && e.state != UpgradeState::Downloading) {
                states.push_back(e.state);
            }
        }
        return states;
    }
    std::vector<int> Percents() const {
        std::vector<int> percents;
        for (const Entry& e : entries) {
            // The type has to be checked as well: entries that are not progress events carry the
            // default Downloading state, and a notice code would otherwise pass for a percentage.
            if (e.type == WM_UPGRADE_PROGRESS && e.state == UpgradeState::Downloading) {
                percents.push_back(e.value);
            }
        }
        return percents;
    }
    std::vector<int> Notices() const { return Values(WM_UPGRADE_NOTIFY); }
    // Counts what has been delivered so far since SetUp, so the connected message SetUp waits for
    // is already in the number.
    int Count(int type) const {
        return static_cast<int>(
            std::ranges::count_if(entries, [type](const Entry& e) { return e.type == type; }));
    }

    std::vector<Entry> entries;

private:
    std::vector<int> Values(int type) const {
        std::vector<int> values;
        for (const Entry& e : entries) {
            if (e.type == type) {
                values.push_back(e.value);
            }
        }
        return values;
    }
};

// The upgrade's waits move the controller's clock instead of the test's.
class SteppedSleeper final : public UpgradeSleeper {
public:
    explicit SteppedSleeper(sim::SteppedClock& clock) : clock_(clock) {}
    // Returns without blocking. Each call counts once whatever its duration, so a wait of 0 ms
    // shows up too.
    void SleepFor(std::chrono::milliseconds duration) override {
        clock_.Advance(duration);
        calls.fetch_add(1);
    }
    // Atomic because an upgrade begun with Start sleeps on a thread other than the one reading the
    // count.
    std::atomic<int> calls{0};

private:
    sim::SteppedClock& clock_;
};

// Forwards to the simulator's backend, counts the firmware data chunks, keeps the component
// heads sent, and can pull the controller's plug just before a given chunk leaves, so a
// download breaks at a known place.
class WireTap final : public link::UsbBackend {
public:
    WireTap(std::unique_ptr<link::UsbBackend> inner, std::shared_ptr<sim::SimulatedMachine> machine)
        : inner_(std::move(inner)), machine_(std::move(machine)) {}

    // Chunks are numbered from 1 over the tap's whole life, not per component. The initial 0
    // matches no chunk, so an unarmed tap never unplugs.
    void ArmAt(int chunk) { unplugAt_.store(chunk); }

    std::vector<link::UsbDeviceIds> Candidates(link::UsbDeviceIds wanted) override {
        return inner_->Candidates(wanted);
    }
    link::UsbStatus Open(std::size_t index) override { return inner_->Open(index); }
    std::vector<link::UsbEndpoint> Endpoints() override { return inner_->Endpoints(); }
    link::UsbStatus SubmitWrite(link::TransferSlot slot, std::uint8_t endpoint,
                                std::span<const std::uint8_t> data,
                                link::TransferCompletion& completion) override {
        // The size check covers the copy below: bytes 4 to 23 are the head, so at least 24 bytes
        // must be there.
        if (data.size() > 23 && data[0] == 10 && data[1] == 92) {
            const std::lock_guard lock(mutex_);
            heads_.emplace_back(data.begin() + 4, data.begin() + 24);
        }
        // fetch_add gives the count before this chunk, hence the + 1. The tests before it
        // short-circuit, so other writes are not counted. The unplug comes ahead of the
        // forwarding: with ArmAt(5) the fifth chunk is counted but meets a machine that is already
        // gone.
        if (data.size() > 1 && data[0] == 10 && data[1] == 93 &&
            chunksSeen_.fetch_add(1) + 1 == unplugAt_.load()) {
            machine_->Unplug();
        }
        return inner_->SubmitWrite(slot, endpoint, data, completion);
    }
    link::UsbStatus SubmitRead(link::TransferSlot slot, std::uint8_t endpoint,
                               std::span<std::uint8_t> buffer,
                               link::TransferCompletion& completion) override {
        return inner_->SubmitRead(slot, endpoint, buffer, completion);
    }
    bool Cancel(link::TransferSlot slot) override { return inner_->Cancel(slot); }
    void Close() override { inner_->Close(); }

    int Chunks() const { return chunksSeen_.load(); }
    // The 20-byte component heads sent with 10/92, in order.
    std::vector<ComponentHeader> Heads() const {
        const std::lock_guard lock(mutex_);
        std::vector<ComponentHeader> decoded;
        for (const auto& head : heads_) {
            // The span has a fixed extent, so a stored head must be exactly kComponentHeaderSize
            // bytes long; the copy in SubmitWrite has to stay in step with that.
            decoded.push_back(DecodeComponentHeader(
                std::span<const std::uint8_t, kComponentHeaderSize>(head.data(), head.size())));
        }
        return decoded;
    }

private:
    std::unique_ptr<link::UsbBackend> inner_;
    std::shared_ptr<sim::SimulatedMachine> machine_;
    std::atomic<int> unplugAt_{0};
    std::atomic<int> chunksSeen_{0};
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> heads_;
};

// The size is that of the payload alone; the 20-byte component head comes on top of it in the
// tests' sums.
inline ComponentEntry Leaf(std::uint32_t tag, ComponentVersion version, qsizetype size,
                           std::uint32_t identifier = 0) {
    ComponentEntry item;
    item.tag = tag;
    item.identifier = identifier;
    item.version = version;
    item.payload = QByteArray(size, '\x5A');
    return item;
}

inline ComponentEntry LbPackage(std::vector<ComponentEntry> children) {
    ComponentEntry item;
    item.tag = tags::kP2LB;
    item.container = true;
    item.children = std::move(children);
    return item;
}

// The coax light the simulated controller has on SPI channel 1, and its machine model type.
inline const std::uint32_t kSimCoax = sim::LightModel(0x9243, 1, sim::LightClass::Coax);
inline constexpr std::uint32_t kSimModelType = 22;

class UpgradeRig : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<WireTap>(sim::MakeSimBackend(machine_), machine_);
        // The raw pointer is taken before the move, since the link context owns the tap from then
        // on. It is valid only as long as link_ lives.
        tap_ = backend.get();
        link_ = std::make_unique<link::LinkContext>(std::move(backend));
        ASSERT_TRUE(link::StartLink(*link_, &log_));
        ASSERT_TRUE(WaitFor([this] { return log_.Count(link::WM_CTRL_CONNECTED) == 1; }));
    }

    // gtest calls this even when an ASSERT in SetUp failed.
    void TearDown() override { link::StopLink(*link_); }

    // Lets posted events arrive until done holds; bounded.
    static bool WaitFor(const std::function<bool()>& done, int limitMs = 5000) {
        // Runs on real time, not on the stepped clock. The condition is checked before the
        // deadline, so one that already holds succeeds without pumping any events.
        QDeadlineTimer deadline(limitMs, Qt::PreciseTimer);
        while (!done()) {
            if (deadline.hasExpired()) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // Read, ordered and compared against the simulated controller, with the default Allow flags.
    Package Prepared(const PackageBuilder& builder) {
        PreparedUpgrade prepared = PrepareUpgradeFromBytes(*link_, builder.Build());
        EXPECT_EQ(prepared.status, PreparationStatus::Ready) << prepared.detail.toStdString();
        return std::move(*prepared.package);
    }

    link::MachineStatus Status() {
        std::array<std::uint8_t, link::kMachineStatusSize> record{};
        // EXPECT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(link::CMD_READ_STATUS(*link_, record));
        return link::DecodeMachineStatus(record);
    }

    // The order of these members matters: the machine and the sleeper are built from the clock,
    // and link_ comes last so that it is destroyed first, while the log it reports to still
    // exists.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    EventLog log_;
    SteppedSleeper sleeper_{*clock_};
    WireTap* tap_ = nullptr;
    std::unique_ptr<link::LinkContext> link_;
};

} // namespace velmora::firmware::test
