/*
 * Turns requests and replies into length-prefixed little-endian frames and back, and answers
 * decoded requests from a SimulatedMachine. The encoders build a payload and pass it to Frame;
 * FrameReader cuts the byte stream into bodies that start with the type byte. The decoders and
 * Serve read such a body through a Cursor, whose failure state lets them take several fields and
 * check once. An encoder and its decoder must agree on field order and width, since nothing in a
 * frame describes its layout.
 */
#include "sim/SocketFraming.h"

#include <QtEndian>

namespace velmora::sim::wire {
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
    // Keeps a reference, so the body must outlive the cursor.
    explicit Cursor(const QByteArray& body) : body_(body) {}
    template <typename T> T Take() {
        // A failure is permanent: later reads return zero and do not move. With 2 bytes left, a
        // 32-bit read fails, and so does an 8-bit read after it.
        if (!ok_ || body_.size() - at_ < static_cast<qsizetype>(sizeof(T))) {
            ok_ = false;
            return T{};
        }
        const T v = qFromLittleEndian<T>(body_.constData() + at_);
        at_ += static_cast<qsizetype>(sizeof(T));
        return v;
    }
    // Empty both when nothing is left and after a failed read; ok() tells the two apart.
    QByteArray Rest() const { return ok_ ? body_.mid(at_) : QByteArray(); }
    bool ok() const { return ok_; }

private:
    const QByteArray& body_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

std::optional<SimDevice> DeviceOf(std::uint8_t v) {
    // Checked before the cast so that no unknown device number gets through; this relies on Zoom
    // having the highest value.
    if (v > static_cast<std::uint8_t>(SimDevice::Zoom)) {
        return std::nullopt;
    }
    return static_cast<SimDevice>(v);
}
} // namespace

QByteArray Frame(MessageType type, const QByteArray& payload) {
    QByteArray frame;
    // The length counts the type byte but not itself: a one-byte payload gives length 2 and a
    // frame of 6 bytes.
    AppendU32(frame, static_cast<std::uint32_t>(payload.size() + 1));
    AppendU8(frame, static_cast<std::uint8_t>(type));
    frame.append(payload);
    return frame;
}

// Gives at most one body a call and leaves an incomplete frame in the buffer for a later call.
// With length 2 announced, 5 buffered bytes yield nothing; a sixth completes the frame and all 6
// are removed.
std::optional<QByteArray> FrameReader::Next() {
    if (error_ || buffer_.size() < 4) {
        return std::nullopt;
    }
    const std::uint32_t length = qFromLittleEndian<quint32>(buffer_.constData());
    // A body has at least its type byte, so 0 is invalid. The limit is tested before waiting for
    // the body, and after an error no further frame comes out, because the next frame boundary is
    // unknown.
    if (length == 0 || length > kMaxBody) {
        error_ = true;
        return std::nullopt;
    }
    if (buffer_.size() - 4 < static_cast<qsizetype>(length)) {
        return std::nullopt;
    }
    QByteArray body = buffer_.mid(4, static_cast<qsizetype>(length));
    buffer_.remove(0, 4 + static_cast<qsizetype>(length));
    return body;
}

QByteArray EncodeList() {
    return Frame(MessageType::List, {});
}

QByteArray EncodeAttach(SimDevice device) {
    QByteArray p;
    AppendU8(p, static_cast<std::uint8_t>(device));
    return Frame(MessageType::Attach, p);
}

QByteArray EncodeExchange(SimDevice device, std::uint64_t session, std::size_t pair,
                          std::span<const std::uint8_t> request) {
    QByteArray p;
    AppendU8(p, static_cast<std::uint8_t>(device));
    AppendU64(p, session);
    // The pair travels as one byte, so it must be at most 255.
    AppendU8(p, static_cast<std::uint8_t>(pair));
    p.append(reinterpret_cast<const char*>(request.data()), static_cast<qsizetype>(request.size()));
    return Frame(MessageType::Exchange, p);
}

QByteArray EncodeListReply(const std::vector<PresentDevice>& devices) {
    QByteArray p;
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
    // The session field is written even when there is none, which keeps the layout fixed; the flag
    // before it decides.
    AppendU64(p, session.value_or(0));
    return Frame(MessageType::AttachReply, p);
}

// Same layout as an attach reply without a session, with the reason as UTF-8 behind it.
// DecodeAttachReply ignores that tail and AttachRefusalReason reads it.
QByteArray EncodeAttachRefusal(const QString& reason) {
    QByteArray p;
    AppendU8(p, 0);
    AppendU64(p, 0);
    p.append(reason.toUtf8());
    return Frame(MessageType::AttachReply, p);
}

QByteArray EncodeExchangeReply(const SimExchange& e) {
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
    // Each entry takes 5 bytes. If the body ends inside one, the loop stops and the final ok()
    // check discards the whole list, including the entry filled with zeros.
    for (std::uint8_t i = 0; i < count && c.ok(); ++i) {
        const auto device = DeviceOf(c.Take<quint8>());
        const std::uint16_t vendor = c.Take<quint16>();
        const std::uint16_t product = c.Take<quint16>();
        if (!device) {
            return std::nullopt;
        }
        devices.push_back({*device, vendor, product});
    }
    return c.ok() ? std::optional(devices) : std::nullopt;
}

std::optional<std::optional<std::uint64_t>> DecodeAttachReply(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::AttachReply)) {
        return std::nullopt;
    }
    const bool attached = c.Take<quint8>() != 0;
    const std::uint64_t session = c.Take<quint64>();
    if (!c.ok()) {
        return std::nullopt;
    }
    // Both branches have the inner optional type, so a refusal comes back as a present outer value
    // holding an empty one. An empty outer value means the body was malformed.
    return attached ? std::optional<std::uint64_t>(session) : std::nullopt;
}

QString AttachRefusalReason(const QByteArray& body) {
    Cursor c(body);
    const bool isReply = c.Take<quint8>() == static_cast<std::uint8_t>(MessageType::AttachReply);
    const bool attached = c.Take<quint8>() != 0;
    // Steps over the session field to reach the text.
    c.Take<quint64>();
    return isReply && !attached && c.ok() ? QString::fromUtf8(c.Rest()) : QString();
}

std::optional<SimExchange> DecodeExchangeReply(const QByteArray& body) {
    Cursor c(body);
    if (c.Take<quint8>() != static_cast<std::uint8_t>(MessageType::ExchangeReply)) {
        return std::nullopt;
    }
    const std::uint8_t outcome = c.Take<quint8>();
    const std::uint32_t latency = c.Take<quint32>();
    // The outcome is range-checked before it is cast, with Gone as the highest value.
    if (!c.ok() || outcome > static_cast<std::uint8_t>(SimExchange::Outcome::Gone)) {
        return std::nullopt;
    }
    const QByteArray reply = c.Rest();
    SimExchange e;
    e.outcome = static_cast<SimExchange::Outcome>(outcome);
    e.latency = std::chrono::microseconds(latency);
    e.reply.assign(reply.cbegin(), reply.cend());
    return e;
}

// Expects a body without its length prefix. No value means the request was malformed or of a type
// not served here; a device that is off the bus still gets a proper reply.
std::optional<QByteArray> Serve(SimulatedMachine& machine, const QByteArray& body) {
    Cursor c(body);
    const auto type = static_cast<MessageType>(c.Take<quint8>());
    switch (type) {
    case MessageType::List:
        return EncodeListReply(machine.Present());
    case MessageType::Attach: {
        const auto device = DeviceOf(c.Take<quint8>());
        if (!c.ok() || !device) {
            return std::nullopt;
        }
        return EncodeAttachReply(machine.Attach(*device));
    }
    case MessageType::Exchange: {
        // Separate statements fix the order of the reads, which function arguments would not
        // guarantee.
        const auto device = DeviceOf(c.Take<quint8>());
        const std::uint64_t session = c.Take<quint64>();
        const std::uint8_t pair = c.Take<quint8>();
        const QByteArray request = c.Rest();
        // Tested before the machine is touched: 4096 request bytes pass, 4097 do not.
        if (!c.ok() || !device || request.size() > 4096) {
            return std::nullopt;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(request.constData());
        return EncodeExchangeReply(machine.Exchange(
            *device, session, pair,
            std::span<const std::uint8_t>(data, static_cast<std::size_t>(request.size()))));
    }
    default:
        return std::nullopt;
    }
}

} // namespace velmora::sim::wire
