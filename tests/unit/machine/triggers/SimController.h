/*
 * Drives a simulated machine through the link commands, so that tests can write sync settings,
 * read the trigger count and collect trigger records. Connect comes first: it opens the device and
 * performs the handshake on the one link context that the later calls share. A free function
 * decodes the same 48-byte records from a recording's bytes.
 */
#pragma once

// A link to the simulated controller for the trigger tests, connected the way the link
// supervisor does it, on the machine's own clock (stepped or real time).

#include "link/Commands.h"
#include "link/LinkContext.h"
#include "link/MachineStatus.h"
#include "link/records/SyncSettings.h"
#include "link/records/TriggerRecord.h"
#include "sim/SimBackend.h"
#include "sim/SimulatedMachine.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>
#include <velmora/BuildSettings.h>

namespace velmora::machine::test {

class SimController {
public:
    // The parameter has been moved from by the time the backend is made, so the backend takes the
    // member. This relies on machine_ being declared before link_.
    explicit SimController(std::shared_ptr<sim::SimulatedMachine> machine)
        : machine_(std::move(machine)), link_(sim::MakeSimBackend(machine_)) {}

    // False when the handshake failed.
    bool Connect() {
        if (link_.device.Open(build::kUsbVendorId, build::kUsbProductId) != 0) {
            return false;
        }
        // The order matters: the link is marked connected before the connect command is sent, and
        // handshaken is set only once the reply's connection value has been stored.
        link_.connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize>& reply = connectReply_;
        if (!link::CMD_CONNECT(link_, reply)) {
            return false;
        }
        // Two little-endian words of the reply, at bytes 12 to 15 and 16 to 19, make up the
        // connection value.
        link_.connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link_.handshaken.store(true);
        return true;
    }

    // The settings arrive by value, so overwriting the action leaves the caller's record
    // unchanged.
    bool WriteSync(records::SyncSettings settings, records::SyncAction action) {
        settings.action = static_cast<std::uint16_t>(action);
        std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
        records::EncodeSyncSettings(settings, bytes);
        return link::CMD_WRITE_SYNC_SETTINGS(link_, bytes);
    }

    std::uint32_t TriggerCount() {
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        EXPECT_TRUE(link::CMD_READ_STATUS(link_, reply));
        return link::DecodeMachineStatus(reply).triggerCount;
    }

    // Every record still queued in the controller.
    std::vector<records::TriggerRecord> Drain() {
        std::vector<records::TriggerRecord> out;
        std::array<std::uint8_t, link::kTriggerRecordsSize> block{};
        // The starting 1 just lets the loop begin; each read then sets the number of records in
        // the block, and 0 ends the drain.
        std::uint32_t count = 1;
        while (count > 0) {
            if (!link::CMD_READ_TRIGGER_RECORDS(link_, count, block)) {
                ADD_FAILURE() << "a trigger read failed";
                break;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                // Records lie 48 bytes apart, so record 2 starts at byte 96 of the block.
                out.push_back(records::DecodeTriggerRecord(
                    std::span(block).subspan(i * 48).first<records::TriggerRecord::kSize>()));
            }
        }
        return out;
    }

    link::LinkContext& Link() { return link_; }
    // The reply to the last connect request.
    const std::array<std::uint8_t, link::kLongReplySize>& ConnectReply() const {
        return connectReply_;
    }

private:
    std::shared_ptr<sim::SimulatedMachine> machine_;
    link::LinkContext link_;
    std::array<std::uint8_t, link::kLongReplySize> connectReply_{};
};

// The whole records of a recording.
inline std::vector<records::TriggerRecord> RecordsIn(const QByteArray& bytes) {
    std::vector<records::TriggerRecord> out;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // A partial record at the end is dropped: 100 bytes give the records at 0 and 48, and the 4
    // bytes left from 96 on are ignored.
    for (qsizetype at = 0; at + 48 <= bytes.size(); at += 48) {
        out.push_back(records::DecodeTriggerRecord(
            std::span<const std::uint8_t, records::TriggerRecord::kSize>(data + at, 48)));
    }
    return out;
}

} // namespace velmora::machine::test
