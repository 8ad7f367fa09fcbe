/*
 * Gives each test its own simulated controller, reached through the real link code, with a log
 * between the two. SetUp builds the chain from machine to backend to RequestLog to LinkContext,
 * connects, writes the sample blocks and then clears the log, so a test sees its own requests from
 * the start. Faults are added after that, through Refuse, Ignore or the machine itself, and affect
 * later requests. The log belongs to the link, and requests_ is a plain pointer into it.
 */
#pragma once

// The simulated controller, holding the sample configuration, with a connected link to it and a
// record of every request it was sent: the stand-in for the store, transfer and CLI tests.

#include "SampleSet.h"
#include "config/BlockEnvelope.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "sim/SimBackend.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <velmora/BuildSettings.h>

namespace velmora::config {

// Passes everything to the simulator's backend and keeps each request sent.
class RequestLog final : public link::UsbBackend {
public:
    explicit RequestLog(std::unique_ptr<link::UsbBackend> inner) : inner_(std::move(inner)) {}

    // (category, code) of every request since the last Clear, in order.
    std::vector<std::pair<int, int>> Seen() const {
        const std::lock_guard lock(mutex_);
        std::vector<std::pair<int, int>> seen;
        for (const auto& r : requests_) {
            // Both bytes exist, because SubmitWrite stores nothing shorter than three bytes.
            seen.emplace_back(r[0], r[1]);
        }
        return seen;
    }
    // The whole last request, payload included, or an empty vector if none was logged.
    std::vector<std::uint8_t> Last() const {
        const std::lock_guard lock(mutex_);
        return requests_.empty() ? std::vector<std::uint8_t>{} : requests_.back();
    }
    // A position taken from an earlier Seen no longer fits the log after this.
    void Clear() {
        const std::lock_guard lock(mutex_);
        requests_.clear();
    }

    std::vector<link::UsbDeviceIds> Candidates(link::UsbDeviceIds wanted) override {
        return inner_->Candidates(wanted);
    }
    link::UsbStatus Open(std::size_t index) override { return inner_->Open(index); }
    std::vector<link::UsbEndpoint> Endpoints() override { return inner_->Endpoints(); }
    link::UsbStatus SubmitWrite(link::TransferSlot slot, std::uint8_t endpoint,
                                std::span<const std::uint8_t> data,
                                link::TransferCompletion& completion) override {
        // Writes of one or two bytes are passed on but not logged. The request is logged before it
        // is sent, so one that is refused or gets no answer still counts.
        if (data.size() > 2) {
            // The lock ends with this block and is not held while the inner backend runs.
            const std::lock_guard lock(mutex_);
            requests_.emplace_back(data.begin(), data.end());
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

private:
    std::unique_ptr<link::UsbBackend> inner_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> requests_;
};

class ControllerRig : public testing::Test {
protected:
    void SetUp() override {
        machine_ = sim::MakeRealTimeMachine(5);
        auto backend = std::make_unique<RequestLog>(sim::MakeSimBackend(machine_));
        // Taken before the move. Moving the unique_ptr does not move the object, so the pointer
        // stays valid as long as the link keeps its backend.
        requests_ = backend.get();
        link_ = std::make_unique<link::LinkContext>(std::move(backend));
        ASSERT_EQ(link_->device.Open(build::kUsbVendorId, build::kUsbProductId), 0);
        link_->connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        ASSERT_TRUE(link::CMD_CONNECT(*link_, reply));
        // Two little-endian 32-bit words of the connect reply, at bytes 12 to 15 and 16 to 19,
        // give the connection value. It is stored before the link is marked as handshaken.
        link_->connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link_->handshaken.store(true);
        const ParameterSet sample = test::SampleSet();
        // The sample goes in through the same write commands the tests use, so the controller
        // holds it as if a user had loaded it.
        ASSERT_TRUE(WriteSnModel(*link_, sample.snModel));
        ASSERT_TRUE(WriteDefineSet(*link_, sample.define));
        ASSERT_TRUE(WriteTuningSet(*link_, sample.tuning));
        ASSERT_TRUE(WriteAccessory(*link_, sample.accessory));
        // Drops the connect and the four sample writes from the log.
        requests_->Clear();
    }

    // Every later request category/code is answered with a refusal.
    void Refuse(int category, int code) { AddFault(sim::InjectedFault::Refuse, category, code); }
    // Every later request category/code is answered as accepted and not carried out.
    void Ignore(int category, int code) { AddFault(sim::InjectedFault::Ignore, category, code); }

    // The wrapped block the controller holds (envelope and payload).
    std::vector<std::uint8_t> Held(BlockKind kind) {
        // The bytes are copied out inside the call, so the result does not change when the
        // controller later takes another block.
        return machine_->WithController([kind](sim::Controller& c) {
            const auto live = c.Flash().Live(kind);
            return std::vector<std::uint8_t>(live.begin(), live.end());
        });
    }

    std::shared_ptr<sim::SimulatedMachine> machine_;
    // Not owned; it is invalid once link_ is reset.
    RequestLog* requests_ = nullptr;
    std::unique_ptr<link::LinkContext> link_;
    // Starts with default values. A test that needs the controller's values reads them first, as
    // ConfigTransferTest does in its SetUp.
    ParameterStore store_;

private:
    // Category and code are cut to one byte each, so they must lie between 0 and 255. The fault
    // stays for each later matching request.
    void AddFault(sim::InjectedFault fault, int category, int code) {
        machine_->WithFaults([&](sim::FaultInjector& f) {
            f.Add(fault,
                  sim::CommandId{static_cast<std::uint8_t>(category),
                                 static_cast<std::uint8_t>(code)},
                  sim::FaultInjector::kAlways);
        });
    }
};

} // namespace velmora::config
