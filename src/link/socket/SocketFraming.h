#pragma once

// The framing between a tool and a velmora-sim (or another stand-in) in another process
// (docs/simulator.md). Every message is a frame: a u32 little-endian body length, then the body,
// whose first byte is the message type. The client sends one request frame at a time and the server
// answers each with exactly one frame, in order.

#include "link/socket/DeviceExchange.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::link::wire {

// A body longer than this is a protocol error: the peer is dropped.
inline constexpr std::uint32_t kMaxBody = 64 * 1024;
// An exchange request longer than any packet is malformed.
inline constexpr qsizetype kMaxRequest = 4096;

enum class MessageType : std::uint8_t {
    List = 0x01,          // (nothing)
    Attach = 0x02,        // u8 device
    Exchange = 0x03,      // u8 device, u64 session, u8 pair, request bytes
    ListReply = 0x81,     // u8 count, count x (u8 device, u16 vendor, u16 product)
    AttachReply = 0x82,   // u8 attached (0/1), u64 session
    ExchangeReply = 0x83, // u8 outcome (0 reply, 1 silence, 2 gone), u32 latency µs, reply bytes
};

QByteArray Frame(MessageType type, const QByteArray& payload);

// Accumulates received bytes and hands out complete bodies.
class FrameReader {
public:
    void Feed(const QByteArray& bytes) { buffer_.append(bytes); }
    // The next complete body, nothing while incomplete; error() turns true on an oversized frame.
    std::optional<QByteArray> Next();
    bool Error() const { return error_; }
    // Bytes of a frame not yet complete are waiting.
    bool HasPartialFrame() const { return !buffer_.isEmpty(); }

private:
    QByteArray buffer_;
    bool error_ = false;
};

// Whole frames, ready to write.
QByteArray EncodeList();
QByteArray EncodeAttach(ExchangeDevice device);
QByteArray EncodeExchange(ExchangeDevice device, std::uint64_t session, std::size_t pair,
                          std::span<const std::uint8_t> request);
QByteArray EncodeListReply(const std::vector<PresentDevice>& devices);
QByteArray EncodeAttachReply(std::optional<std::uint64_t> session);
// An attach reply that refuses, followed by the reason as UTF-8 text (a decoder that knows only
// the plain reply reads it as "not attached").
QByteArray EncodeAttachRefusal(const QString& reason);
QByteArray EncodeExchangeReply(const ExchangeAnswer& exchange);

// Decoders of bodies (type byte included); nothing when malformed.
std::optional<std::vector<PresentDevice>> DecodeListReply(const QByteArray& body);
std::optional<std::optional<std::uint64_t>> DecodeAttachReply(const QByteArray& body);
// The reason an attach reply gives for a refusal; empty when it gives none.
QString AttachRefusalReason(const QByteArray& body);
std::optional<ExchangeAnswer> DecodeExchangeReply(const QByteArray& body);

// The server's side: what a request body asks for; nothing when it is malformed, which ends
// the connection.
struct ExchangeRequest {
    ExchangeDevice device = ExchangeDevice::Controller;
    std::uint64_t session = 0;
    std::size_t pair = 0;
    QByteArray request;
};
std::optional<MessageType> TypeOf(const QByteArray& body);
std::optional<ExchangeDevice> DecodeAttach(const QByteArray& body);
std::optional<ExchangeRequest> DecodeExchange(const QByteArray& body);

} // namespace velmora::link::wire
