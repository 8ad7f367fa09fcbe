// Arbitrary replies from a controller, fed to every reading command builder and to the status
// decoder: whatever the device sends, the link must neither crash nor read past a buffer.
//
// Input: byte 0 chooses the command; byte 1 shapes the reply (bit 0: echo the request's header,
// bits 1-2: pad or cut it to 32, 508 or 2044 bytes, or leave its length); the rest is the reply.
#include "link/Commands.h"
#include "link/LinkContext.h"
#include "link/MachineStatus.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace {

using namespace velmora::link;

// Answers every request at once with the bytes under test.
class ReplayBackend final : public UsbBackend {
public:
    // Only a view of the fuzzer's input, which must stay alive as long as commands run.
    std::span<const std::uint8_t> reply;
    bool echo = false;
    std::size_t length = 0; // 0: as given

    // Offers one device whatever is wanted, with the same ids 1 and 2 that the entry point opens.
    std::vector<UsbDeviceIds> Candidates(UsbDeviceIds /*wanted*/) override { return {{1, 2}}; }
    UsbStatus Open(std::size_t) override { return UsbStatus::Ok; }
    // Two pairs of bulk endpoints. The top bit of a USB address marks the direction towards the
    // host, so 0x81 and 0x82 are read from and 0x01 and 0x02 written to.
    std::vector<UsbEndpoint> Endpoints() override {
        return {{0x01, UsbTransferType::Bulk},
                {0x81, UsbTransferType::Bulk},
                {0x02, UsbTransferType::Bulk},
                {0x82, UsbTransferType::Bulk}};
    }
    UsbStatus SubmitWrite(TransferSlot, std::uint8_t, std::span<const std::uint8_t> data,
                          TransferCompletion& completion) override {
        // Keeps the request's first two bytes for the echo in the next read, so a request must
        // have at least two.
        header_ = {data[0], data[1]};
        completion.Complete(UsbStatus::Ok, data.size());
        return UsbStatus::Ok;
    }
    UsbStatus SubmitRead(TransferSlot, std::uint8_t, std::span<std::uint8_t> buffer,
                         TransferCompletion& completion) override {
        const std::size_t size = length == 0 ? reply.size() : length;
        // Submitting succeeds and the transfer itself fails, so the error reaches the command
        // through its completion.
        if (size > buffer.size()) {
            completion.Complete(UsbStatus::Overflow, 0);
            return UsbStatus::Ok;
        }
        // Zeros first, then the input over them: 10 bytes at length 32 are followed by 22 zeros,
        // and 600 bytes at length 508 lose their last 92.
        std::fill_n(buffer.begin(), size, std::uint8_t{0});
        std::copy_n(reply.begin(), std::min(size, reply.size()), buffer.begin());
        // Done after the copy so that it replaces the input's own first bytes. The fuzzer then
        // need not guess the request's header.
        if (echo && size >= 2) {
            buffer[0] = header_[0];
            buffer[1] = header_[1];
        }
        completion.Complete(UsbStatus::Ok, size);
        return UsbStatus::Ok;
    }
    // Transfers complete inside the submit call, so none is ever pending here.
    bool Cancel(TransferSlot) override { return true; }
    void Close() override {}

private:
    std::array<std::uint8_t, 2> header_{};
};

void RunCommand(LinkContext& link, std::uint8_t which) {
    std::array<std::uint8_t, kLongReplySize> reply{};
    std::array<std::uint8_t, kTriggerRecordsSize> records{};
    std::array<std::uint8_t, kAxisParamsSetSize> params{};
    std::array<std::uint8_t, kSnModelParamsSize> sn{};
    std::array<std::uint8_t, kAccessoryParamsSize> accessory{};
    std::array<std::uint8_t, kSyncSettingsSize> sync{};
    std::uint32_t count = 0;
    std::uint8_t status = 0;
    std::string text;
    // Cases 0 to 10 and the default for 11 cover every remainder: byte 23 gives 11 and runs
    // CMD_CONNECT.
    switch (which % 12) {
    case 0:
        if (CMD_READ_STATUS(link, reply)) {
            static_cast<void>(DecodeMachineStatus(reply));
        }
        break;
    case 1:
        CMD_READ_TRIGGER_RECORDS(link, count, records);
        // Checked whether or not the command succeeded, so a failed one must not leave a count
        // beyond the records buffer either. The trap makes the fuzzer record the input as a crash.
        if (count > kMaxTriggerRecords) {
            __builtin_trap();
        }
        break;
    case 2:
        CMD_READ_LOG_TEXT(link, text);
        if (text.size() > kLogTextSize) {
            __builtin_trap();
        }
        break;
    case 3:
        CMD_READ_AXIS_TUNING(link, params);
        break;
    case 4:
        CMD_READ_SN_MODEL(link, sn);
        break;
    case 5:
        CMD_READ_ACCESSORY(link, accessory);
        break;
    case 6:
        CMD_READ_SYNC_SETTINGS(link, sync);
        break;
    case 7:
        CMD_FW_UPGRADE_BEGIN(link, 1, 2, status);
        break;
    case 8:
        CMD_READ_PLATEN(link, PlatenSelector::Identity, reply);
        break;
    case 9:
        CMD_READ_INDEX_COUNT(link);
        break;
    case 10:
        CMD_READ_VERSIONS(link, reply);
        break;
    default:
        CMD_CONNECT(link, reply);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // Indexed by bits 1 and 2 of the second byte. 0x05 sets the echo bit and gives index 2, so the
    // reply becomes 508 bytes long.
    constexpr std::array<std::size_t, 4> kLengths{0, 32, 508, 2044};
    auto backend = std::make_unique<ReplayBackend>();
    // The link takes over the backend below, so this pointer is valid only while the link lives.
    ReplayBackend* replay = backend.get();
    replay->reply = std::span<const std::uint8_t>(data + 2, size - 2);
    replay->echo = (data[1] & 1u) != 0;
    replay->length = kLengths[(data[1] >> 1) & 3u];
    LinkContext link(std::move(backend), 1, 2);
    if (link.device.Open(1, 2) != 0) {
        return 0;
    }
    // Set by hand, as no link thread runs here to make the handshake. Backend and link are new for
    // each input, so no state carries over and a crash repeats from its input alone.
    link.connected.store(1);
    link.handshaken.store(true);
    RunCommand(link, data[0]);
    return 0;
}
