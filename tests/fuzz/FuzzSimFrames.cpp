// The bytes a client sends to velmora-sim: arbitrary data through the frame reader and the
// simulator's frame serving, as SimServer takes them from a socket. Every answer must be one
// whole frame that the client's decoders read; a malformed or oversized frame ends the
// connection as it does on the server.
//
// Input: byte 0 shapes the delivery (bits 0-6: the socket hands the bytes over in pieces of
// this many bytes, 0 for all at once; bit 7: the client stamps each controller request with the
// check word of the connection value the controller handed out, so that mutated requests reach
// the command handlers rather than stopping at the check); the rest is the byte stream.
#include "link/CheckWord.h"
#include "link/socket/SocketFraming.h"
#include "sim/Controller.h"
#include "sim/FrameServing.h"
#include "sim/SimClock.h"
#include "sim/SimulatedMachine.h"

#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

using namespace velmora;
namespace wire = link::wire;

// Offset of the request packet in an exchange body: type, device, u64 session, pair.
constexpr qsizetype kRequestOffset = 11;
// Machine time that passes between two frames.
constexpr auto kFrameInterval = std::chrono::milliseconds(1);

void Stamp(sim::SimulatedMachine& machine, QByteArray& body) {
    const qsizetype size = body.size() - kRequestOffset;
    if (body.size() < kRequestOffset || body[0] != static_cast<char>(wire::MessageType::Exchange) ||
        body[1] != static_cast<char>(link::ExchangeDevice::Controller) ||
        (size != static_cast<qsizetype>(link::kShortRequestSize) &&
         size != static_cast<qsizetype>(link::kLongRequestSize) &&
         size != static_cast<qsizetype>(link::kDataRequestSize))) {
        return;
    }
    const std::uint32_t value =
        machine.WithController([](sim::Controller& c) { return c.ConnectionValue(); });
    link::StampCheckWord(
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(body.data()) + kRequestOffset,
                                static_cast<std::size_t>(size)),
        value);
}

// The answer must be one frame whose body the client decodes as the reply to the request.
bool AnswerReads(wire::MessageType request, const QByteArray& answer) {
    if (answer.size() < 5 ||
        qFromLittleEndian<quint32>(answer.constData()) != static_cast<quint32>(answer.size() - 4)) {
        return false;
    }
    wire::FrameReader reader;
    reader.Feed(answer);
    const std::optional<QByteArray> body = reader.Next();
    if (!body || reader.HasPartialFrame()) {
        return false;
    }
    switch (request) {
    case wire::MessageType::List:
        return wire::DecodeListReply(*body).has_value();
    case wire::MessageType::Attach:
        return wire::DecodeAttachReply(*body).has_value();
    case wire::MessageType::Exchange:
        return wire::DecodeExchangeReply(*body).has_value();
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t piece = data[0] & 0x7Fu;
    const bool stamp = (data[0] & 0x80u) != 0;
    auto clock = std::make_shared<sim::SteppedClock>();
    // Powered on long enough to have finished initializing, as a tool usually finds it.
    clock->Advance(sim::Controller::kInitializationTime + std::chrono::milliseconds(1));
    sim::SimulatedMachine machine(clock);
    wire::FrameReader reader;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = piece == 0 ? stream.size() : std::min(piece, stream.size() - at);
        reader.Feed(QByteArray(reinterpret_cast<const char*>(stream.data() + at),
                               static_cast<qsizetype>(n)));
        at += n;
        while (std::optional<QByteArray> body = reader.Next()) {
            if (stamp) {
                Stamp(machine, *body);
            }
            const std::optional<QByteArray> answer = sim::ServeFrame(machine, *body);
            if (!answer) {
                return 0; // the server drops the client
            }
            if (!AnswerReads(*wire::TypeOf(*body), *answer)) {
                std::abort();
            }
            clock->Advance(kFrameInterval);
        }
        if (reader.Error()) {
            return 0;
        }
    }
    return 0;
}
