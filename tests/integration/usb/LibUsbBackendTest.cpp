// The libusb backend, the device class and the link thread on a USB bus without hardware:
// umockdev presents sysfs, udev and the device nodes to libusb, and the controller's node is
// answered by the simulated machine through ControllerUsbModel. Runs under umockdev-wrapper.
#include "link/LibUsbBackend.h"

#include "cli/ControllerSession.h"
#include "cli/ExitCodes.h"
#include "integration/usb/ControllerUsbModel.h"
#include "integration/usb/FakeUsbBus.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/MachineStatus.h"
#include "link/UsbAccessHint.h"
#include "sim/SimBackend.h"
#include "unit/link/LinkTestSupport.h"

#include <array>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <velmora/BuildSettings.h>

namespace velmora::link::usbtest {
namespace {
using namespace std::chrono_literals;
using test::WaitUntil;

constexpr std::uint16_t kVendor = build::kUsbVendorId;

constexpr FakeEndpoint kBulkOut1{0x01, 2};
constexpr FakeEndpoint kBulkIn1{0x81, 2};
constexpr FakeEndpoint kBulkOut2{0x02, 2};
constexpr FakeEndpoint kBulkIn2{0x82, 2};
constexpr FakeEndpoint kInterruptIn{0x81, 3};
constexpr FakeEndpoint kIsochronousIn{0x81, 1};

// What sits on an engineer's bus ahead of the controller. The first one carries the
// controller's ids but offers no bulk pipes (a board in its boot loader, say): the ids alone
// must not make a device a candidate.
const std::vector<FakeDevice> kOtherDevices{
    {"boot-loader", kVendor, build::kUsbProductId, 0xFF, 0xFF, {kInterruptIn}},
    {"hub", 0x1D6B, 0x0002, 0x09, 0x09, {kInterruptIn}},
    {"keyboard", 0x046D, 0xC31C, 0x00, 0x03, {kInterruptIn}},
    {"camera", 0x046D, 0x0825, 0xEF, 0x0E, {kIsochronousIn}},
    {"mouse", 0x046D, 0xC077, 0x00, 0x03, {kInterruptIn}},
    {"memory-stick", 0x0781, 0x5567, 0x00, 0x08, {kBulkIn1, kBulkOut2}},
};
const FakeDevice kController{"controller", kVendor, build::kUsbProductId,
                             0xFF,         0xFF,    {kBulkOut1, kBulkIn1, kBulkOut2, kBulkIn2}};
const FakeDevice kZoom{"zoom", kVendor, build::kZoomProductId, 0xFF, 0xFF, {kBulkOut1, kBulkIn1}};

class LibUsbOnFakeBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FakeUsbBus::InMockEnvironment())
            << "run this test through umockdev-wrapper (ctest does)";
        for (const FakeDevice& d : kOtherDevices) {
            bus_.Add(d);
        }
        controllerAddress_ = bus_.NextAddress();
        controllerPath_ = bus_.Add(kController, model_.Handler());
        bus_.Add(kZoom);
        link_ = std::make_unique<LinkContext>(std::make_unique<LibUsbBackend>());
    }

    void TearDown() override {
        if (link_) {
            StopLink(*link_);
        }
    }

    bool StartAndConnect() {
        return StartLink(*link_, &sink_) && WaitUntil([&] { return Connects() == 1; }, 10s);
    }
    int Connects() const { return sink_.Count(WM_CTRL_CONNECTED); }
    int Disconnects() const { return sink_.Count(WM_CTRL_DISCONNECTED); }

    bool ReadStatus() {
        std::array<std::uint8_t, kLongReplySize> record{};
        return CMD_READ_STATUS(*link_, record) && record[0] == 10 && record[1] == 3;
    }

    FakeUsbBus bus_;
    std::shared_ptr<sim::SimulatedMachine> machine_ = sim::MakeRealTimeMachine(7);
    ControllerUsbModel model_{machine_};
    int controllerAddress_ = 0;
    std::string controllerPath_;
    test::MessageSink sink_;
    std::unique_ptr<LinkContext> link_;
};

TEST_F(LibUsbOnFakeBus, OnlyDevicesThatCanBeTheWantedOneAreCandidates) {
    LibUsbBackend backend;
    EXPECT_EQ(backend.Candidates({kVendor, build::kUsbProductId}),
              (std::vector<UsbDeviceIds>{{kVendor, build::kUsbProductId}}));
    EXPECT_EQ(backend.Candidates({kVendor, build::kZoomProductId}),
              (std::vector<UsbDeviceIds>{{kVendor, build::kZoomProductId}}));
    EXPECT_TRUE(backend.Candidates({0x1234, 0x5678}).empty());
}

TEST_F(LibUsbOnFakeBus, TheLinkFindsTheControllerBehindSixOtherDevicesAndPollsItsStatus) {
    ASSERT_TRUE(StartAndConnect());
    EXPECT_EQ(model_.Claims(), 1);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(ReadStatus()) << "poll " << i;
    }
    EXPECT_EQ(Disconnects(), 0);
}

TEST_F(LibUsbOnFakeBus, ASixtyFourKibStreamOfWritesGoesThroughWhole) {
    ASSERT_TRUE(StartAndConnect());
    const std::size_t before = model_.BytesWritten();
    std::array<std::uint8_t, kFirmwareChunkSize> chunk{};
    for (std::size_t i = 0; i < 64 * 1024 / kFirmwareChunkSize; ++i) {
        chunk.fill(static_cast<std::uint8_t>(i));
        std::uint8_t status = 0xFF;
        // Without an upgrade under way the controller refuses the data, but it answers each one.
        CMD_FW_COMPONENT_DATA(*link_, chunk, status);
        ASSERT_NE(link_->connected.load(), 0U) << "chunk " << i;
    }
    EXPECT_GE(model_.BytesWritten() - before, 64U * 1024U);
    EXPECT_TRUE(ReadStatus());
    EXPECT_EQ(Disconnects(), 0);
}

TEST_F(LibUsbOnFakeBus, AStalledReadIsClearedAndTheRequestSentAgain) {
    ASSERT_TRUE(StartAndConnect());
    model_.StallNextRead();
    EXPECT_TRUE(ReadStatus());
    EXPECT_EQ(model_.ClearHalts(), 1);
    EXPECT_TRUE(ReadStatus());
    EXPECT_EQ(Disconnects(), 0);
}

TEST_F(LibUsbOnFakeBus, ASilentControllerTimesOutIsCancelledAndReconnectedWhenItAnswers) {
    ASSERT_TRUE(StartAndConnect());
    const int discardsBefore = model_.Discards();
    model_.SetSilent(true);
    EXPECT_FALSE(ReadStatus());
    // Each of the three attempts waits, then cancels its read; nothing stays in flight.
    EXPECT_EQ(model_.Discards() - discardsBefore, CPH2DeviceFileInfo::kRequestAttempts);
    EXPECT_TRUE(WaitUntil([&] { return Disconnects() == 1; }, 10s));
    model_.SetSilent(false);
    EXPECT_TRUE(WaitUntil([&] { return Connects() == 2; }, 10s));
    EXPECT_TRUE(ReadStatus());
}

TEST_F(LibUsbOnFakeBus, AnUnplugInTheMiddleOfATransferEndsItAndTheLinkReportsOneLoss) {
    ASSERT_TRUE(StartAndConnect());
    model_.SetSilent(true); // the status request stays in flight until the unplug
    bool answered = true;
    std::thread poll([&] { answered = ReadStatus(); });
    ASSERT_TRUE(WaitUntil([&] { return model_.PendingReads() > 0; }, 10s));
    model_.Unplug();
    bus_.Remove(controllerPath_);
    poll.join();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(WaitUntil([&] { return Disconnects() == 1; }, 10s));
    EXPECT_EQ(model_.InFlight(), 0U); // every URB was reaped before the device was let go
    EXPECT_FALSE(model_.ReleasedWithUrbsInFlight());
    test::Pump(500ms); // the link keeps looking, and finds nothing
    EXPECT_EQ(Connects(), 1);
    EXPECT_EQ(Disconnects(), 1);
}

// Runs f on a thread of its own that has given up the right to ignore file permissions (root's
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH; capabilities belong to a thread), so that a device
// node's mode refuses it as it refuses an ordinary user.
template <typename F> void AsOrdinaryUser(F&& f) {
    std::thread user([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        std::array<__user_cap_data_struct, 2> caps{};
        if (::syscall(SYS_capget, &header, caps.data()) == 0) {
            caps[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
            ::syscall(SYS_capset, &header, caps.data());
        }
        f();
    });
    user.join();
}

TEST_F(LibUsbOnFakeBus, ARefusedDeviceNodeIsReportedAsDeniedAccessUntilItIsAllowed) {
    CPH2DeviceFileInfo device(std::make_unique<LibUsbBackend>());
    bus_.SetNodeMode(controllerAddress_, 0);
    AsOrdinaryUser([&] {
        EXPECT_EQ(device.Open(kVendor, build::kUsbProductId), 1);
        EXPECT_TRUE(device.LastOpenDeniedAccess());
    });
    bus_.SetNodeMode(controllerAddress_, 0666);
    AsOrdinaryUser([&] {
        EXPECT_EQ(device.Open(kVendor, build::kUsbProductId), 0);
        EXPECT_FALSE(device.LastOpenDeniedAccess());
    });
    device.Close();
}

// velmora-cli on a controller this user may not open: "no controller" with the hint that names
// the installed rule and its checks.
TEST_F(LibUsbOnFakeBus, TheCommandLineNamesTheInstalledRuleWhenAccessIsRefused) {
    bus_.SetNodeMode(controllerAddress_, 0);
    QString error;
    AsOrdinaryUser([&] {
        cli::ControllerSession session;
        EXPECT_FALSE(session.Connect(DeviceChoice{}, error, 500ms));
    });
    EXPECT_TRUE(error.startsWith(QStringLiteral("access to the controller was refused\n")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String(kUdevRulePath))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("udevadm info"))) << error.toStdString();
    EXPECT_EQ(cli::ExitCodeForConnectFailure(error), cli::kExitNoController);
}

} // namespace
} // namespace velmora::link::usbtest
