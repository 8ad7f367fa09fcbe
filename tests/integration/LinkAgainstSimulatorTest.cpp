// The real link (device class, packet layer, link thread, command builders) against the
// simulated controller, as the application runs them.
#include "config/BlockEnvelope.h"
#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/LinkContext.h"
#include "link/records/VersionRecord.h"
#include "link/records/VuvTelemetryFrame.h"
#include "link/socket/SocketBackend.h"
#include "sim/FactoryConfiguration.h"
#include "sim/SimBackend.h"
#include "sim/SimServerThread.h"
#include "sim/SimulatedMachine.h"
#include "unit/link/LinkTestSupport.h"

#include <QCoreApplication>
#include <QtEndian>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <velmora/BuildSettings.h>

namespace velmora::sim {
namespace {
using namespace std::chrono_literals;
using link::test::WaitUntil;

// Runs the link's client side against a simulated machine, once for each way of reaching it. The
// fixture builds a stepped clock, a machine on that clock and a link over the chosen transport; a
// test then starts the link and waits for its first connect message. Commands report success
// through their return value, while connects and disconnects arrive as messages that the tests
// count in a shared sink. The tests step machine time themselves, whereas the link thread and the
// waits run in real time, so a restart needs both to move.
enum class Transport { InProcess, Tcp, LocalSocket };

// Every case runs over each way of reaching the simulator: in this process, and through
// velmora-sim's server over loopback TCP and over a local socket.
class LinkOnSimulator : public ::testing::TestWithParam<Transport> {
protected:
    void SetUp() override {
        clock_ = std::make_shared<SteppedClock>();
        machine_ = std::make_shared<SimulatedMachine>(clock_, 11);
        link_ = std::make_unique<link::LinkContext>(MakeBackend());
    }

    // May be called more than once in a test: the first call starts the server and later calls
    // reuse its address, so every backend reaches the same machine.
    std::unique_ptr<link::UsbBackend> MakeBackend() {
        switch (GetParam()) {
        case Transport::InProcess:
            break;
        case Transport::Tcp:
        case Transport::LocalSocket: {
            if (!server_) {
                server_ = std::make_unique<SimServerThread>(machine_);
                // Port 0 lets the system pick a free port, and the process id in the socket name
                // keeps test programs running side by side apart. The client therefore has to dial
                // the address that Listen returns, not the one requested.
                address_ = server_->Listen(GetParam() == Transport::Tcp
                                               ? QStringLiteral("tcp://127.0.0.1:0")
                                               : QStringLiteral("unix:velmora-sim-test-%1")
                                                     .arg(QCoreApplication::applicationPid()));
                EXPECT_FALSE(address_.isEmpty());
            }
            return std::make_unique<link::SocketBackend>(
                *link::ParseDeviceChoice(address_, nullptr));
        }
        }
        return MakeSimBackend(machine_);
    }

    // The sink is declared after the link and so destroyed before it; stopping the link here ends
    // its use of the sink while that still exists.
    void TearDown() override { link::StopLink(*link_); }

    // Waits for a count of exactly one, so it suits only the first start in a test.
    bool StartAndConnect() {
        return link::StartLink(*link_, &sink_) && WaitUntil([&] { return Connects() == 1; });
    }

    int Connects() const { return sink_.Count(link::WM_CTRL_CONNECTED); }
    int Disconnects() const { return sink_.Count(link::WM_CTRL_DISCONNECTED); }

    // A failed read marks the test as failed but does not end it, because a function that returns
    // a value cannot use ASSERT; the record is decoded either way.
    link::MachineStatus Status() {
        std::array<std::uint8_t, 508> record{};
        EXPECT_TRUE(link::CMD_READ_STATUS(*link_, record));
        return link::DecodeMachineStatus(record);
    }

    // Steps machine time while the link thread works in real time and the test polls the
    // status as a view does (a loss is only seen by a request that fails).
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds machineLimit) {
        // A limit of 5000ms gives at most 100 steps of 50ms machine time, each with a 5ms pump in
        // which messages can arrive.
        for (auto t = 0ms; t < machineLimit; t += 50ms) {
            if (done()) {
                return true;
            }
            clock_->Advance(50ms);
            link::CMD_READ_STATUS(*link_);
            link::test::Pump(5ms);
        }
        // Machine time stands still from here; the extra second of real time is for messages still
        // on their way.
        return WaitUntil(done, 1000ms);
    }

    std::shared_ptr<SteppedClock> clock_;
    std::shared_ptr<SimulatedMachine> machine_;
    // Stays null for the in-process transport. Declared before the link, so the server outlives
    // the backend connected to it.
    std::unique_ptr<SimServerThread> server_;
    QString address_;
    std::unique_ptr<link::LinkContext> link_;
    link::test::MessageSink sink_;
};

TEST_P(LinkOnSimulator, ConnectsAndPollsAMachineThatMoves) {
    ASSERT_TRUE(StartAndConnect());
    EXPECT_NE(link_->connectionValue.load(), 0U);
    EXPECT_EQ(link_->connectionValue.load(),
              machine_->WithController([](Controller& c) { return c.ConnectionValue(); }));
    // The clock has not moved since SetUp, so the machine is still initializing; one second of
    // machine time takes it to idle.
    EXPECT_EQ(Status().machineState, static_cast<std::uint8_t>(link::MachineState::Initialization));
    clock_->Advance(1s);
    EXPECT_EQ(Status().machineState, static_cast<std::uint8_t>(link::MachineState::Idle));

    // The overload without a buffer delivers its reply as a message. The count of one also shows
    // that the two buffered reads above posted none.
    ASSERT_TRUE(link::CMD_READ_STATUS(*link_));
    ASSERT_TRUE(WaitUntil([&] { return sink_.Count(link::WM_CTRL_STATUS) == 1; }));
}

TEST_P(LinkOnSimulator, UnplugWhilePollingGivesOneDisconnectThenOneConnectAfterReplug) {
    ASSERT_TRUE(StartAndConnect());
    ASSERT_TRUE(link::CMD_READ_STATUS(*link_));
    machine_->Unplug();
    EXPECT_FALSE(link::CMD_READ_STATUS(*link_));
    ASSERT_TRUE(WaitUntil([&] { return Disconnects() == 1; }));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(link::CMD_READ_STATUS(*link_)) << "fails silently while the device is away";
    }
    // Gives a surplus message time to arrive, so that the counts below would catch it.
    link::test::Pump(300ms);
    EXPECT_EQ(Disconnects(), 1);
    EXPECT_EQ(Connects(), 1);

    // Taken before the replug, so the measured time covers the whole recovery. The wait allows
    // 2000ms, more than the 600ms limit, so a slow reconnect fails with its measured time.
    const auto replugged = std::chrono::steady_clock::now();
    machine_->Replug();
    ASSERT_TRUE(WaitUntil([&] { return Connects() == 2; }, 2000ms));
    // One retry interval, the drain's bounded wait and the handshake.
    EXPECT_LT(std::chrono::steady_clock::now() - replugged, 600ms);
    EXPECT_EQ(Disconnects(), 1);
    EXPECT_TRUE(link::CMD_READ_STATUS(*link_));
}

TEST_P(LinkOnSimulator, ARequestWithAWrongCheckWordIsRefusedAndTheLinkStaysUp) {
    ASSERT_TRUE(StartAndConnect());
    clock_->Advance(1s);
    const std::uint32_t good = link_->connectionValue.load();
    // Flipping one bit makes the word wrong whatever value the handshake gave.
    link_->connectionValue.store(good ^ 0x00010000U);
    EXPECT_FALSE(link::CMD_CLEAR_FAULTS(*link_));
    link_->connectionValue.store(good);
    EXPECT_TRUE(link::CMD_CLEAR_FAULTS(*link_));
    EXPECT_EQ(Disconnects(), 0);
}

TEST_P(LinkOnSimulator, CommittedParametersSurviveARestartAndTheLinkComesBack) {
    ASSERT_TRUE(StartAndConnect());
    auto tuning = FactoryTuningSet();
    // 12.5 is exact in binary floating point, so the value read back can be compared for equality.
    tuning[1].fPosKp = 12.5F;
    // The write takes 392 bytes, 8 more than the 384-byte set that is read back below.
    const auto wrapped = WrapTuningSet(tuning);
    ASSERT_TRUE(link::CMD_WRITE_AXIS_TUNING(
        *link_, std::span<const std::uint8_t, 392>(wrapped.data(), 392)));
    // Has to come before the restart, since the read after it checks the stored values.
    ASSERT_TRUE(link::CMD_FLASH_AXIS_PARAMS(*link_, link::AxisParamsFlash::Store));

    machine_->Restart();
    ASSERT_TRUE(StepUntil([&] { return Connects() == 2; }, 5000ms));
    EXPECT_EQ(Disconnects(), 1);
    std::array<std::uint8_t, 384> set{};
    ASSERT_TRUE(link::CMD_READ_AXIS_TUNING(*link_, set));
    const auto read = config::DecodeAxisSet<config::AxisTuningParams>(set);
    EXPECT_EQ(read[1].fPosKp, 12.5F);
}

TEST_P(LinkOnSimulator, AnLbPackageRestartsTheControllerWhichReturnsWithItsNewVersion) {
    ASSERT_TRUE(StartAndConnect());
    // An LB package holding one application image of 1500 bytes, version 5.2.9.
    std::vector<std::uint8_t> stream(20 + 20 + 1500, 0x3C);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        qToLittleEndian<quint32>(v, stream.data() + at);
    };
    // Each header is five little-endian words, with the tag first and then the number of bytes
    // that follow the header: 1520 for the outer one (a 20-byte header and 1500 bytes of image),
    // 1500 for the inner one.
    put(0, ComponentTag("P2LB"));
    put(4, 20 + 1500);
    put(8, 0);
    put(12, 0);
    put(16, 0);
    put(20, ComponentTag("APPL"));
    put(24, 1500);
    put(28, 0);
    // Major is in the low half and minor in the high half, so 5 and 2 give 0x00020005; the build,
    // 9, has the next word to itself.
    put(32, 5U | (2U << 16));
    put(36, 9);
    std::uint8_t status = 0xFF;
    ASSERT_TRUE(link::CMD_FW_UPGRADE_BEGIN(*link_, kPackageMagic, 4096, status));
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(
        link::CMD_FW_COMPONENT_BEGIN(*link_, std::span<const std::uint8_t, 20>(stream.data(), 20)));
    const std::size_t dataBytes = stream.size() - 20;
    // The data goes out in whole blocks of 512: 1520 / 512 + 1 = 3 blocks, or 1536 bytes, the last
    // 16 of them zero padding. A length that is an exact multiple of 512 would get one more block
    // of zeros.
    stream.resize(20 + (dataBytes / 512 + 1) * 512, 0);
    for (std::size_t at = 20; at < stream.size(); at += 512) {
        ASSERT_TRUE(link::CMD_FW_COMPONENT_DATA(
            *link_, std::span<const std::uint8_t, 512>(stream.data() + at, 512), status));
    }
    // Each block overwrites the status, so this is the answer to the last one.
    EXPECT_EQ(status, 240);

    ASSERT_TRUE(StepUntil([&] { return Disconnects() == 1; }, 1000ms))
        << "the controller leaves the bus";
    ASSERT_TRUE(StepUntil([&] { return Connects() == 2; }, 5000ms)) << "and comes back";
    std::array<std::uint8_t, 508> versions{};
    ASSERT_TRUE(link::CMD_READ_VERSIONS(*link_, versions));
    const auto v = records::DecodeVersionRecord(versions);
    EXPECT_EQ(v.lbApplication, (records::FirmwareVersion{5, 2, 9, 0}));
}

TEST_P(LinkOnSimulator, TheZoomDeviceAnswersTelemetryOnItsOwnProductId) {
    // A second device beside the fixture's link, which this test never starts; over a socket it
    // connects to the same server.
    link::CPH2DeviceFileInfo zoom(MakeBackend());
    clock_->Advance(20ms);
    ASSERT_EQ(zoom.Open(build::kUsbVendorId, build::kZoomProductId), 0);
    std::array<std::uint8_t, 96> frame{};
    std::size_t received = 0;
    ASSERT_TRUE(zoom.Transfer(0, records::kVuvTelemetryRequest, frame, received));
    EXPECT_EQ(received, 96U);
    const auto telemetry = records::DecodeVuvTelemetryFrame(frame);
    EXPECT_GT(telemetry.positionFeedback[3], 0.0F);
    zoom.Close();
}

INSTANTIATE_TEST_SUITE_P(Transports, LinkOnSimulator,
                         ::testing::Values(Transport::InProcess, Transport::Tcp,
                                           Transport::LocalSocket),
                         [](const ::testing::TestParamInfo<Transport>& p) {
                             // GoogleTest needs these names to be unique and free of spaces and
                             // dashes, as they become part of the test names.
                             return p.param == Transport::InProcess ? "InProcess"
                                    : p.param == Transport::Tcp     ? "Tcp"
                                                                    : "LocalSocket";
                         });

} // namespace
} // namespace velmora::sim
