// A usbmon capture of a controller, as tcpdump writes it (microsecond time stamps, other
// devices on the bus, a drain, a retried request), read back as exchanges and replayed through
// the device class: the recorded replies of each command in order, nothing for a command the
// capture does not hold but a refusal. The capture is written here byte by byte, not by the
// recorder.
#include "capture/RecordedSession.h"
#include "capture/ReplayBackend.h"
#include "capture/UsbmonHeader.h"
#include "link/CPH2DeviceFileInfo.h"
#include "support/TempDir.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::capture {
namespace {

constexpr std::uint8_t kDevice = 5;
constexpr std::uint8_t kMouse = 7;
constexpr std::int64_t kStartSeconds = 1'700'000'000;

// A pcap file with microsecond stamps and usbmon's memory-mapped link type.
class UsbmonFixture {
public:
    UsbmonFixture() {
        Put32(0xA1B2C3D4);
        Put16(2);
        Put16(4);
        Put32(0);
        Put32(0);
        Put32(65535);
        Put32(kUsbLinuxMmappedLinkType);
    }

    void Urb(std::uint64_t id, std::uint8_t type, std::uint8_t transferType, std::uint8_t endpoint,
             std::uint8_t device, std::int32_t status, std::uint32_t length,
             std::vector<std::uint8_t> data, std::int64_t microseconds) {
        UsbmonHeader h;
        h.id = id;
        h.type = type;
        h.transferType = transferType;
        h.endpoint = endpoint;
        h.device = device;
        h.bus = 3;
        h.dataFlag =
            data.empty() ? ((endpoint & 0x80u) != 0 ? kNoDataIn : kNoDataOut) : std::uint8_t{0};
        h.seconds = kStartSeconds + microseconds / 1'000'000;
        h.microseconds = static_cast<std::int32_t>(microseconds % 1'000'000);
        h.status = status;
        h.length = length;
        h.captured = static_cast<std::uint32_t>(data.size());
        std::array<std::uint8_t, kUsbmonHeaderSize> header{};
        EncodeUsbmonHeader(h, header);
        const auto size = static_cast<std::uint32_t>(kUsbmonHeaderSize + data.size());
        Put32(static_cast<std::uint32_t>(h.seconds));
        Put32(static_cast<std::uint32_t>(h.microseconds));
        Put32(size);
        Put32(size);
        bytes_.append(reinterpret_cast<const char*>(header.data()), kUsbmonHeaderSize);
        bytes_.append(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
    }

    // A whole exchange on the endpoints numbered number: OUT submit and complete, IN submit
    // and complete with reply (status for the IN completion).
    void Exchange(std::uint8_t number, std::vector<std::uint8_t> request,
                  std::vector<std::uint8_t> reply, std::int64_t at, std::int32_t status = 0) {
        const auto outId = nextId_++;
        const auto inId = nextId_++;
        const auto length = static_cast<std::uint32_t>(request.size());
        Urb(outId, kUrbSubmit, kUrbBulk, number, kDevice, urb_status::kInProgress, length,
            std::move(request), at);
        Urb(inId, kUrbSubmit, kUrbBulk, number | 0x80u, kDevice, urb_status::kInProgress, 3072, {},
            at + 5);
        Urb(outId, kUrbComplete, kUrbBulk, number, kDevice, 0, length, {}, at + 40);
        const auto replyLength = static_cast<std::uint32_t>(reply.size());
        Urb(inId, kUrbComplete, kUrbBulk, number | 0x80u, kDevice, status, replyLength,
            std::move(reply), at + 250);
    }

    void Save(const QString& path) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes_), bytes_.size());
    }

private:
    void Put16(std::uint16_t v) {
        bytes_.append(reinterpret_cast<const char*>(&v), 2); // the host's order, as tcpdump
    }
    void Put32(std::uint32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), 4); }

    QByteArray bytes_;
    std::uint64_t nextId_ = 0xFFFF8880'00000000;
};

std::vector<std::uint8_t> Packet(std::size_t size, std::uint8_t category, std::uint8_t code,
                                 std::uint8_t fill) {
    std::vector<std::uint8_t> p(size, fill);
    p[0] = category;
    p[1] = code;
    p[2] = 0;
    p[3] = 0;
    return p;
}

const auto kConnect = Packet(32, 1, 1, 0x11);
const auto kConnectReply = Packet(32, 1, 1, 0x21);
const auto kStatus = Packet(32, 2, 5, 0x12);
const auto kStatusReplyA = Packet(300, 2, 5, 0xA1);
const auto kStatusReplyB = Packet(300, 2, 5, 0xB2);
const auto kBulkRead = Packet(32, 13, 30, 0x13);
const auto kBulkReply = Packet(2048, 13, 30, 0xC3);

QString WriteFixture(const test::TempDir& dir) {
    UsbmonFixture f;
    f.Urb(1, kUrbSubmit, kUrbInterrupt, 0x81, kMouse, urb_status::kInProgress, 8, {}, 0);
    // The drain after opening: a read alone, cancelled.
    f.Urb(2, kUrbSubmit, kUrbBulk, 0x81, kDevice, urb_status::kInProgress, 3072, {}, 100);
    f.Urb(2, kUrbComplete, kUrbBulk, 0x81, kDevice, urb_status::kUnlinked, 0, {}, 100'100);
    f.Exchange(1, kConnect, kConnectReply, 200'000);
    f.Urb(1, kUrbComplete, kUrbInterrupt, 0x81, kMouse, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}, 250'000);
    f.Exchange(1, kStatus, {}, 300'000, urb_status::kUnlinked); // no answer: retried
    f.Exchange(1, kStatus, kStatusReplyA, 400'000);
    f.Exchange(2, kBulkRead, kBulkReply, 500'000);
    f.Exchange(1, kStatus, kStatusReplyB, 1'600'000);
    const QString path = dir.File(QStringLiteral("usbmon.pcap"));
    f.Save(path);
    return path;
}

TEST(RecordedSessionOfUsbmon, PairsEachRequestWithTheReplyOnItsEndpoint) {
    test::TempDir dir;
    QString error;
    const auto session = ReadRecordedSession(WriteFixture(dir), &error);
    ASSERT_TRUE(session) << error.toStdString();
    struct Expected {
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> reply;
        std::size_t pair;
        std::int64_t atUs;
        link::UsbStatus readStatus;
    };
    const std::vector<Expected> expected{
        {kConnect, kConnectReply, 0, 200'000, link::UsbStatus::Ok},
        {kStatus, {}, 0, 300'000, link::UsbStatus::Cancelled},
        {kStatus, kStatusReplyA, 0, 400'000, link::UsbStatus::Ok},
        {kBulkRead, kBulkReply, 1, 500'000, link::UsbStatus::Ok},
        {kStatus, kStatusReplyB, 0, 1'600'000, link::UsbStatus::Ok},
    };
    ASSERT_EQ(session->exchanges.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RecordedExchange& e = session->exchanges[i];
        EXPECT_EQ(e.request, expected[i].request) << i;
        EXPECT_EQ(e.reply, expected[i].reply) << i;
        EXPECT_EQ(e.pair, expected[i].pair) << i;
        EXPECT_EQ(e.readStatus, expected[i].readStatus) << i;
        EXPECT_EQ(e.device, kDevice) << i;
        EXPECT_FALSE(e.zoom) << i;
        EXPECT_EQ(e.requestNs, (kStartSeconds * 1'000'000 + expected[i].atUs) * 1000) << i;
        EXPECT_EQ(e.replyNs - e.requestNs, 250'000) << i;
    }
    EXPECT_TRUE(session->openings.empty());
    EXPECT_FALSE(session->endedInsideRecord);
}

// The replay as the device class sees it.
class ReplayOfUsbmon : public testing::Test {
protected:
    void SetUp() override {
        path_ = WriteFixture(dir_);
        device_ = std::make_unique<link::CPH2DeviceFileInfo>(
            MakeReplayBackend(path_, ReplaySpeed{1.0, true}));
        device_->SetShowErrors(false);
        ASSERT_EQ(device_->Open(build::kUsbVendorId, build::kUsbProductId), 0);
    }

    // The reply the replay gives request on pair; empty when the transfer failed.
    std::vector<std::uint8_t> Ask(std::size_t pair, const std::vector<std::uint8_t>& request) {
        std::array<std::uint8_t, 3072> reply{};
        std::size_t received = 0;
        if (!device_->Transfer(pair, request, reply, received)) {
            return {};
        }
        return {reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(received)};
    }

    test::TempDir dir_;
    QString path_;
    std::unique_ptr<link::CPH2DeviceFileInfo> device_;
};

TEST_F(ReplayOfUsbmon, AnswersEachCommandWithItsRecordedRepliesInOrder) {
    EXPECT_EQ(Ask(0, kConnect), kConnectReply);
    // The unanswered attempt times out and the device class's retry gets the next reply.
    EXPECT_EQ(Ask(0, kStatus), kStatusReplyA);
    EXPECT_EQ(Ask(0, kStatus), kStatusReplyB);
    EXPECT_EQ(Ask(1, kBulkRead), kBulkReply);
}

TEST_F(ReplayOfUsbmon, RefusesWhatTheRecordingDoesNotHold) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> request;
        std::size_t replySize;
    };
    // The connect's one reply is used up by the first case; a command never recorded gets a
    // short refusal.
    ASSERT_EQ(Ask(0, kConnect), kConnectReply);
    const Case cases[] = {
        {"used up", kConnect, kConnectReply.size()},
        {"never recorded", Packet(32, 9, 9, 0x19), 32},
    };
    for (const Case& c : cases) {
        const auto reply = Ask(0, c.request);
        ASSERT_EQ(reply.size(), c.replySize) << c.label;
        EXPECT_EQ(reply[0], c.request[0]) << c.label;
        EXPECT_EQ(reply[1], c.request[1]) << c.label;
        EXPECT_EQ(reply[3], 1) << c.label << ": refused";
    }
}

TEST(ReplayOfNothing, AnUnreadableFileOpensNoDeviceAndSaysWhy) {
    test::TempDir dir;
    link::CPH2DeviceFileInfo device(
        MakeReplayBackend(dir.File(QStringLiteral("missing.pcap")), ReplaySpeed{}));
    EXPECT_EQ(device.Open(build::kUsbVendorId, build::kUsbProductId), 1);
    EXPECT_NE(device.LastOpenRefusal().find("missing.pcap"), std::string::npos)
        << device.LastOpenRefusal();
}

} // namespace
} // namespace velmora::capture
