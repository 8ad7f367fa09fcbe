// The control language and the socket framing, against a machine on stepped time.
#include "link/CheckWord.h"
#include "link/socket/SocketFraming.h"
#include "sim/ControlCommands.h"
#include "sim/FrameServing.h"

#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace velmora::sim {
namespace {
using namespace std::chrono_literals;
namespace wire = link::wire;

class Control : public ::testing::Test {
protected:
    // Must stay declared before machine_: members are built in declaration order, and the
    // machine's constructor takes this clock.
    std::shared_ptr<SteppedClock> clock_ = std::make_shared<SteppedClock>();
    SimulatedMachine machine_{clock_, 3};
};

struct LineCase {
    const char* line;
    bool ok;
};

// Uses WithParamInterface because Control already derives from Test; TestWithParam would bring in
// a second Test base.
class ControlLines : public Control, public ::testing::WithParamInterface<LineCase> {};

// GoogleTest builds a new fixture for each line, so no line sees what an earlier one did to the
// machine.
TEST_P(ControlLines, AreAcceptedOrRefusedWithAMessage) {
    const ControlResult r = RunControlCommand(machine_, GetParam().line);
    EXPECT_EQ(r.ok, GetParam().ok) << r.message;
    if (!GetParam().ok) {
        EXPECT_FALSE(r.message.empty());
    }
}

// Accepted lines stand next to refused ones that differ in a single respect: button 8 and 9, probe
// 5 and 6, three joystick values and two, a probability of 0.5 and 1.5. The empty line counts as
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlLines,
    ::testing::Values(LineCase{"estop press chassis", true}, LineCase{"estop press elbow", false},
                      LineCase{"button 8 press", true}, LineCase{"button 9 press", false},
                      LineCase{"joystick 600 512 400", true}, LineCase{"joystick 600 512", false},
                      LineCase{"joystick mode rapid", true}, LineCase{"pendant off", true},
                      LineCase{"pendant maybe", false}, LineCase{"probe 5 on", true},
                      LineCase{"probe 6 on", false}, LineCase{"probe touch", true},
                      LineCase{"fault y following", true}, LineCase{"fault w following", false},
                      LineCase{"light add 2 0x92C88102 12", true},
                      LineCase{"light add 4 0x92C88102", false}, LineCase{"refuse 11/3 2", true},
                      LineCase{"refuse always", false}, LineCase{"stall always", true},
                      LineCase{"latency 250", true}, LineCase{"random 42 0.5", true},
                      LineCase{"random 42 1.5", false}, LineCase{"", true},
                      LineCase{"frobnicate", false}));

TEST_F(Control, CommandsReachTheMachine) {
    ASSERT_TRUE(RunControlCommand(machine_, "estop press pendant").ok);
    EXPECT_EQ(machine_.Status().pendantEStop, 1);
    ASSERT_TRUE(RunControlCommand(machine_, "estop release pendant").ok);
    // Releasing gives 2, not 0: the circuit is closed again but the stop is still waiting for a
    // fault clear.
    EXPECT_EQ(machine_.Status().pendantEStop, 2);

    ASSERT_TRUE(RunControlCommand(machine_, "button 3 press").ok);
    // Buttons are numbered from 1, so button 3 is bit 2, mask 0x04.
    EXPECT_EQ(machine_.Status().pendantWord & 0x04U, 0U) << "pressed reads as 0";

    ASSERT_TRUE(RunControlCommand(machine_, "pendant off").ok);
    EXPECT_EQ(machine_.Status().pendantWord & 0x8000U, 0U) << "pendant data no longer valid";
    ASSERT_TRUE(RunControlCommand(machine_, "probe touch").ok);
    EXPECT_NE(machine_.Status().probeInterfaceBits & 0x10U, 0U) << "SYNC while deflected";

    ASSERT_TRUE(RunControlCommand(machine_, "unplug").ok);
    // Unplugging without naming a device takes away the controller but leaves the zoom present.
    EXPECT_FALSE(machine_.IsPresent(link::ExchangeDevice::Controller));
    EXPECT_TRUE(machine_.IsPresent(link::ExchangeDevice::Zoom));
    ASSERT_TRUE(RunControlCommand(machine_, "replug").ok);
    EXPECT_TRUE(machine_.IsPresent(link::ExchangeDevice::Controller));
}

// The rule holds a count of two, so three identical requests are needed: two use it up and the
// third shows that nothing remains.
TEST_F(Control, RefuseCountsDownThenLetsTheCommandThrough) {
    ASSERT_TRUE(RunControlCommand(machine_, "refuse 10/1 2").ok);
    const auto session = machine_.Attach(link::ExchangeDevice::Controller);
    ASSERT_TRUE(session);
    std::vector<std::uint8_t> rq(32, 0);
    rq[0] = 10;
    rq[1] = 1;
    // Stamped for connection value 0, since no connect command was sent in this session. The
    // status 0 of the third reply shows that the machine takes it.
    link::StampCheckWord(rq, 0);
    std::vector<std::uint8_t> statuses;
    for (int i = 0; i < 3; ++i) {
        const link::ExchangeAnswer e =
            machine_.Exchange(link::ExchangeDevice::Controller, *session, 0, rq);
        // A refusal still arrives as an ordinary reply and is told by its status in byte 3, so the
        // outcome has to be checked before that byte is read.
        ASSERT_EQ(e.outcome, link::ExchangeAnswer::Outcome::Reply);
        statuses.push_back(e.reply[3]);
    }
    EXPECT_EQ(statuses,
              (std::vector<std::uint8_t>{reply_status::kRefused, reply_status::kRefused, 0}));
}

// A session belongs to the plugging-in during which it was opened. After a replug the old number
// stays dead and the client has to attach again.
TEST_F(Control, AnUnplugEndsTheSessionEvenAfterTheReplug) {
    const auto session = machine_.Attach(link::ExchangeDevice::Controller);
    ASSERT_TRUE(session);
    machine_.Unplug();
    machine_.Replug();
    // Left unstamped and all zero, because a dead session must be reported whatever the request
    // holds.
    const std::vector<std::uint8_t> rq(32, 0);
    EXPECT_EQ(machine_.Exchange(link::ExchangeDevice::Controller, *session, 0, rq).outcome,
              link::ExchangeAnswer::Outcome::Gone);
    EXPECT_TRUE(machine_.Attach(link::ExchangeDevice::Controller));
}

TEST(Injector, RandomFaultsRepeatWithTheSeed) {
    const auto draw = [](std::uint32_t seed) {
        FaultInjector f;
        f.SetRandom(seed, 0.3);
        std::vector<int> faults;
        for (int i = 0; i < 200; ++i) {
            const auto fault = f.Decide({10, 3});
            // Draws without a fault are kept as -1, so the comparison covers where faults fall as
            // well as which kind they are.
            faults.push_back(fault ? static_cast<int>(*fault) : -1);
        }
        return faults;
    };
    const std::vector<int> first = draw(42);
    EXPECT_EQ(first, draw(42));
    EXPECT_NE(first, draw(43));
    const auto hits = std::count_if(first.begin(), first.end(), [](int f) { return f >= 0; });
    // 200 draws at 0.3 give about 60 faults. The wide bounds leave room for the generator, and the
    // fixed seed makes the count the same on each run.
    EXPECT_GT(hits, 30);
    EXPECT_LT(hits, 90);
}

TEST(Injector, RulesMatchTheirCommandOnlyAndApplyAsNamed) {
    FaultInjector f;
    f.Add(InjectedFault::WrongEcho, CommandId{11, 3}, FaultInjector::kAlways);
    EXPECT_FALSE(f.Decide({10, 3}));
    EXPECT_EQ(f.Decide({11, 3}), InjectedFault::WrongEcho);
    // A kAlways rule is not used up by a match, so asking again gives the same fault.
    EXPECT_EQ(f.Decide({11, 3}), InjectedFault::WrongEcho);

    std::vector<std::uint8_t> reply(508, 0);
    reply[0] = 10;
    reply[1] = 3;
    f.Apply(InjectedFault::WrongEcho, reply);
    // Bytes 0 and 1 of a reply repeat the command, so a wrong echo must change what was put there.
    EXPECT_NE(reply[1], 3);
    f.Apply(InjectedFault::WrongLength, reply);
    EXPECT_NE(reply.size(), 508U);

    std::vector<std::uint8_t> block(508, 0);
    f.SetCorruptChecksums(true);
    f.CorruptBlockRead({11, 30}, block);
    // The block starts at byte 4, behind the reply header, so byte 8 lies inside its envelope and
    // not in the payload.
    EXPECT_NE(block[8], 0) << "the envelope checksum of a tuning read is broken";
    std::vector<std::uint8_t> status(508, 0);
    f.CorruptBlockRead({10, 3}, status);
    EXPECT_EQ(status, std::vector<std::uint8_t>(508, 0)) << "other replies are left alone";
}

TEST(Framing, RoundTripsEveryAnswer) {
    const std::vector<link::PresentDevice> devices{
        {link::ExchangeDevice::Controller, 0x1D50, 0x61A0},
        {link::ExchangeDevice::Zoom, 0x1D50, 0x61A1}};
    // All three replies are fed before any is taken out, so the reader has to find the frame
    // boundaries itself and hand the frames back in the order fed.
    wire::FrameReader reader;
    reader.Feed(wire::EncodeListReply(devices));
    reader.Feed(wire::EncodeAttachReply(std::uint64_t{77}));
    reader.Feed(
        wire::EncodeExchangeReply({link::ExchangeAnswer::Outcome::Reply, {10, 3, 0, 0}, 250us}));
    const auto list = wire::DecodeListReply(*reader.Next());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2U);
    EXPECT_EQ((*list)[1].productId, 0x61A1);
    // The expected value fills both layers of the optional, so a result that is empty at either
    // layer cannot compare equal.
    EXPECT_EQ(wire::DecodeAttachReply(*reader.Next()),
              std::optional<std::optional<std::uint64_t>>(77));
    const auto exchange = wire::DecodeExchangeReply(*reader.Next());
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->reply, (std::vector<std::uint8_t>{10, 3, 0, 0}));
    EXPECT_EQ(exchange->latency, 250us);
    EXPECT_FALSE(reader.Next());
}

TEST(Framing, WaitsForAWholeFrameAndRejectsAnOversizedOne) {
    const QByteArray frame = wire::EncodeAttach(link::ExchangeDevice::Zoom);
    wire::FrameReader reader;
    // Three bytes cut the 4-byte length header short. The next two complete it and add one byte of
    // the body, so the reader must wait on either part.
    reader.Feed(frame.left(3));
    EXPECT_FALSE(reader.Next());
    reader.Feed(frame.mid(3, 2));
    EXPECT_FALSE(reader.Next());
    reader.Feed(frame.mid(5));
    EXPECT_TRUE(reader.Next());

    wire::FrameReader hostile;
    char header[4];
    qToLittleEndian<quint32>(wire::kMaxBody + 1, header);
    hostile.Feed(QByteArray(header, 4));
    // Just the header was fed. An empty result could also mean waiting for more, so Error() is
    // what proves that the length alone was rejected.
    EXPECT_FALSE(hostile.Next());
    EXPECT_TRUE(hostile.Error());
}

// ServeFrame takes a frame body without its length, the type byte first, and returns nothing when
// the conversation must end.
TEST(Framing, MalformedRequestsEndTheConversation) {
    SimulatedMachine machine(std::make_shared<SteppedClock>(), 1);
    // The explicit length matters: built from the literal alone, the array would stop at the zero
    // byte.
    EXPECT_FALSE(ServeFrame(machine, QByteArray("\x03\x00", 2))) << "exchange without session";
    EXPECT_FALSE(ServeFrame(machine, QByteArray("\x02\x07", 2))) << "no such device";
    EXPECT_FALSE(ServeFrame(machine, QByteArray("\x7F", 1))) << "unknown type";
    EXPECT_TRUE(ServeFrame(machine, QByteArray("\x01", 1)));
}

TEST(Framing, RequestsDecodeAsTheyWereEncoded) {
    const std::array<std::uint8_t, 3> request{10, 3, 7};
    wire::FrameReader reader;
    reader.Feed(wire::EncodeExchange(link::ExchangeDevice::Zoom, 42, 1, request));
    reader.Feed(wire::EncodeAttach(link::ExchangeDevice::Controller));
    const auto exchange = wire::DecodeExchange(*reader.Next());
    ASSERT_TRUE(exchange);
    EXPECT_EQ(exchange->device, link::ExchangeDevice::Zoom);
    EXPECT_EQ(exchange->session, 42U);
    EXPECT_EQ(exchange->pair, 1U);
    EXPECT_EQ(exchange->request, QByteArray("\x0a\x03\x07", 3));
    EXPECT_EQ(wire::DecodeAttach(*reader.Next()), link::ExchangeDevice::Controller);

    // One byte over the request limit still passes the reader as a whole frame; it is
    // DecodeExchange that turns it down.
    const std::vector<std::uint8_t> oversized(wire::kMaxRequest + 1, 0);
    reader.Feed(wire::EncodeExchange(link::ExchangeDevice::Controller, 1, 0, oversized));
    EXPECT_FALSE(wire::DecodeExchange(*reader.Next()));
}

} // namespace
} // namespace velmora::sim
