/*
 * Turns requests and replies into length-prefixed byte frames and back. Encoders append
 * little-endian fields to a payload, and Frame puts the length and type in front; on the receiving
 * end FrameReader cuts the byte stream into bodies, which the decoders walk with a Cursor after
 * checking the type byte. Fields carry no tags, so an encoder and its decoder must keep the same
 * order and widths.
 */
#include "link/socket/SocketFraming.h"

#include <QtEndian>

namespace velmora::link::wire {
namespace {
void AppendU8(QByteArray& out, std::uint8_t v) {
    out.append(static_cast<char>(v));
}

void AppendU16(QByteArray& out, std::uint16_t v) {
    char raw[2];
    qToLittleEndian<quint16>(v, raw);
    out.append(raw, 2);
}

void AppendU32(QByteArray& out, std::uint32_t v) {
    char raw[4];
    qToLittleEndian<quint32>(v, raw);
    out.append(raw, 4);
}

void AppendU64(QByteArray& out, std::uint64_t v) {
    char raw[8];
    qToLittleEndian<quint64>(v, raw);
    out.append(raw, 8);
}

// Reads fields front to back; any read past the end marks the body malformed.
class Cursor {
public:
    explicit Cursor(const QByteArray& body) : body_(body) {}
    // After one failed read, later ones return zero as well, so a decoder can take a run of fields
    // and check Ok once at the end. With 3 bytes left, Take<quint32> fails and at_ stays where it
    // was.
    template <typename T> T Take() {
        if (!ok_ || body_.size() - at_ < static_cast<qsizetype>(sizeof(T))) {
            ok_ = false;
            return T{};
        }
        const T v = qFromLittleEndian<T>(body_.constData() + at_);
        at_ += static_cast<qsizetype>(sizeof(T));
        return v;
    }
    // Empty both at the end of the body and after a failed read; Ok tells the two apart.
    QByteArray Rest() const { return ok_ ? body_.mid(at_) : QByteArray(); }
    bool Ok() const { return ok_; }

private:
    // Held by reference, so the body must outlive the cursor.
    const QByteArray& body_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// Checks the range before the cast. Zoom is the upper bound, so a device numbered above it is
// refused until this check is changed.
std::optional<ExchangeDevice> DeviceOf(std::uint8_t v) {
    if (v > static_cast<std::uint8_t>(ExchangeDevice::Zoom)) {
        return std::nullopt;
    }
    return static_cast<ExchangeDevice>(v);
}
} // namespace

QByteArray Frame(MessageType type, const QByteArray& payload) {
    QByteArray frame;
    // The length counts the type byte but not itself: a 3-byte payload gives length 4 and 8 bytes
    // on the wire.
    AppendU32(frame, static_cast<std::uint32_t>(payload.size() + 1));
    AppendU8(frame, static_cast<std::uint8_t>(type));
    frame.append(payload);
    return frame;
}

std::optional<QByteArray> FrameReader::Next() {
    // An error is final for this reader: after a bad length there is no telling where the next
    // frame starts.
    if (error_ || buffer_.size() < 4) {
        return std::nullopt;
    }
    const std::uint32_t length = qFromLittleEndian<quint32>(buffer_.constData());
    // A body needs at least its type byte, so zero is an error. The upper bound is checked before
    // the body arrives, so a huge length is not waited for.
    if (length == 0 || length > kMaxBody) {
        error_ = true;
        return std::nullopt;
    }
    // The length prefix stays in the buffer and is read again next time. With 10 bytes buffered
    // and a length of 9, only 6 body bytes are there, so this waits.
    if (buffer_.size() - 4 < static_cast<qsizetype>(length)) {
        return std::nullopt;
    }
    QByteArray body = buffer_.mid(4, static_cast<qsizetype>(length));
    // Removes this frame alone; bytes of a following frame stay for the next call.
    buffer_.remove(0, 4 + static_cast<qsizetype>(length));
    return body;
}

QByteArray EncodeList() {
    return Frame(MessageType::List, {});
}

QByteArray EncodeAttach(ExchangeDevice device) {
    QByteArray p;
    AppendU8(p, static_cast<std::uint8_t>(device));
    return Frame(MessageType::Attach, p);
}

QByteArray EncodeExchange(ExchangeDevice device, std::uint64_t session, std::size_t pair,
                          std::span<const std::uint8_t> request) {
    QByteArray p;
    AppendU8(p, static_cast<std::uint8_t>(device));
    AppendU64(p, session);
    // The pair travels as one byte, so it has to be below 256.
    AppendU8(p, static_cast<std::uint8_t>(pair));
    p.append(reinterpret_cast<const char*>(request.data()), static_cast<qsizetype>(request.size()));
    return Frame(MessageType::Exchange, p);
}

QByteArray EncodeListReply(const std::vector<PresentDevice>& devices) {
    QByteArray p;
    // The count is one byte, which limits a list to 255 devices.
    AppendU8(p, static_cast<std::uint8_t>(devices.size()));
    for (const PresentDevice& d : devices) {
        AppendU8(p, static_cast<std::uint8_t>(d.device));
        AppendU16(p, d.vendorId);
        AppendU16(p, d.productId);
    }
    return Frame(MessageType::ListReply, p);
}

QByteArray EncodeAttachReply(std::optional<std::uint64_t> session) {
    QByteArray p;
    AppendU8(p, session ? 1 : 0);
    // Written even without a session, because the decoder reads the field in both cases.
    AppendU64(p, session.value_or(0));
    return Frame(MessageType::AttachReply, p);
}

QByteArray EncodeAttachRefusal(const QString& reason) {
    QByteArray p;
    AppendU8(p, 0);
    // The zero session keeps the layout of a plain reply, so the reason starts at byte 10 of the
    // body: type 1, flag 1, session 8.
    AppendU64(p, 0);
    p.append(reason.toUtf8());
    return Frame(MessageType::AttachReply, p);
}

QByteArray EncodeExchangeReply(const ExchangeAnswer& e) {
    QByteArray p;
    AppendU8(p, static_cast<std::uint8_t>(e.outcome));
    AppendU32(p, static_cast<std::uint32_t>(e.latency.count()));
    p.append(reinterpret_cast<const char*>(e.reply.data()), static_cast<qsizetype>(e.reply.size()));
    return Frame(MessageType::ExchangeReply, p);
}

std::optional<std::vector<PresentDevice>> DecodeListReply(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::ListReply)) {
        return std::nullopt;
    }
    const std::uint8_t count = c.Take<quint8>();
    std::vector<PresentDevice> devices;
    // Stops at the first short read, so a large count in a truncated body does not run on. The
    // entry being read is then zero-filled, and the final Ok check discards the whole list.
    for (std::uint8_t i = 0; i < count && c.Ok(); ++i) {
        const auto device = DeviceOf(c.Take<quint8>());
        const std::uint16_t vendor = c.Take<quint16>();
        const std::uint16_t product = c.Take<quint16>();
        if (!device) {
            return std::nullopt;
        }
        devices.push_back({*device, vendor, product});
    }
    return c.Ok() ? std::optional(devices) : std::nullopt;
}

// The outer optional is empty for a malformed body, the inner one for a refusal. A well-formed
// body with flag 0 therefore gives a present outer value holding nothing.
std::optional<std::optional<std::uint64_t>> DecodeAttachReply(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::AttachReply)) {
        return std::nullopt;
    }
    const bool attached = c.Take<quint8>() != 0;
    const std::uint64_t session = c.Take<quint64>();
    if (!c.Ok()) {
        return std::nullopt;
    }
    return attached ? std::optional<std::uint64_t>(session) : std::nullopt;
}

QString AttachRefusalReason(const QByteArray& body) {
    Cursor c(body);
    const bool isReply = c.Take<quint8>() == static_cast<std::uint8_t>(MessageType::AttachReply);
    const bool attached = c.Take<quint8>() != 0;
    // Steps over the session so that Rest begins at the reason.
    c.Take<quint64>();
    return isReply && !attached && c.Ok() ? QString::fromUtf8(c.Rest()) : QString();
}

std::optional<ExchangeAnswer> DecodeExchangeReply(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::ExchangeReply)) {
        return std::nullopt;
    }
    const std::uint8_t outcome = c.Take<quint8>();
    const std::uint32_t latency = c.Take<quint32>();
    // The outcome is checked against the last accepted value before the cast; an empty reply after
    // the latency is valid.
    if (!c.Ok() || outcome > static_cast<std::uint8_t>(ExchangeAnswer::Outcome::Gone)) {
        return std::nullopt;
    }
    const QByteArray reply = c.Rest();
    ExchangeAnswer e;
    e.outcome = static_cast<ExchangeAnswer::Outcome>(outcome);
    e.latency = std::chrono::microseconds(latency);
    e.reply.assign(reply.cbegin(), reply.cend());
    return e;
}

std::optional<MessageType> TypeOf(const QByteArray& body) {
    if (body.isEmpty()) {
        return std::nullopt;
    }
    // The byte is cast unchecked, so the result may match none of the enumerators and callers need
    // a default case.
    return static_cast<MessageType>(static_cast<std::uint8_t>(body.front()));
}

std::optional<ExchangeDevice> DecodeAttach(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::Attach)) {
        return std::nullopt;
    }
    const auto device = DeviceOf(c.Take<quint8>());
    // A body without the device byte reads as device 0, which DeviceOf accepts; the Ok check is
    // what rejects it.
    return c.Ok() ? device : std::nullopt;
}

std::optional<ExchangeRequest> DecodeExchange(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::Exchange)) {
        return std::nullopt;
    }
    const auto device = DeviceOf(c.Take<quint8>());
    ExchangeRequest request;
    request.session = c.Take<quint64>();
    request.pair = c.Take<quint8>();
    request.request = c.Rest();
    // Exactly kMaxRequest bytes still pass, and so does an empty request.
    if (!c.Ok() || !device || request.request.size() > kMaxRequest) {
        return std::nullopt;
    }
    request.device = *device;
    return request;
}

} // namespace velmora::link::wire
