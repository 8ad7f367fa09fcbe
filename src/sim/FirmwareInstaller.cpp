/*
 * Assembles firmware components from a header and fixed-size chunks, and splits a container
 * payload into its children. Begin opens the session, ComponentBegin starts an empty component,
 * and Data fills it and moves it out to the caller once complete. A step is refused when the one
 * it depends on has not happened. The session stays open after a component completes, so another
 * ComponentBegin may follow.
 */
#include "sim/FirmwareInstaller.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::sim {
namespace {
// Reads 20 bytes unchecked, so the caller must guarantee them. The declared length goes out
// separately because the component itself keeps only its payload.
ReceivedComponent HeaderOf(const std::uint8_t* h, std::uint32_t& length) {
    ReceivedComponent c;
    c.tag = qFromLittleEndian<quint32>(h);
    length = qFromLittleEndian<quint32>(h + 4);
    c.identifier = qFromLittleEndian<quint32>(h + 8);
    c.version.major = qFromLittleEndian<quint16>(h + 12);
    c.version.minor = qFromLittleEndian<quint16>(h + 14);
    c.version.build = qFromLittleEndian<quint32>(h + 16);
    return c;
}
} // namespace

std::vector<ReceivedComponent> SplitComponents(std::span<const std::uint8_t> payload) {
    std::vector<ReceivedComponent> children;
    std::size_t at = 0;
    while (payload.size() - at >= FirmwareInstaller::kHeaderSize) {
        std::uint32_t length = 0;
        ReceivedComponent c = HeaderOf(payload.data() + at, length);
        at += FirmwareInstaller::kHeaderSize;
        // Comparing with the remainder avoids a sum that could overflow. Children already split
        // off are still returned.
        if (length > payload.size() - at) {
            break;
        }
        c.payload.assign(payload.begin() + static_cast<std::ptrdiff_t>(at),
                         payload.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        children.push_back(std::move(c));
    }
    return children;
}

std::uint8_t FirmwareInstaller::Begin(std::uint32_t magic, std::uint32_t /*length*/) {
    session_ = magic == kPackageMagic;
    // A half-received component is dropped even when the new magic is refused.
    current_.reset();
    return session_ ? kChunkTaken : kRefused;
}

std::uint8_t FirmwareInstaller::ComponentBegin(std::span<const std::uint8_t, kHeaderSize> header) {
    if (!session_) {
        return kRefused;
    }
    current_ = HeaderOf(header.data(), length_);
    received_ = 0;
    // The cap keeps a huge declared length from reserving that much memory up front; a longer
    // payload still grows as chunks arrive.
    current_->payload.reserve(std::min<std::size_t>(length_, 64U * 1024U * 1024U));
    return kChunkTaken;
}

std::uint8_t FirmwareInstaller::Data(std::span<const std::uint8_t, kChunkSize> chunk,
                                     std::optional<ReceivedComponent>& completed) {
    if (!current_) {
        return kRefused;
    }
    const std::uint64_t wanted = length_ > received_ ? length_ - received_ : 0;
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kChunkSize));
    current_->payload.insert(current_->payload.end(), chunk.begin(),
                             chunk.begin() + static_cast<std::ptrdiff_t>(take));
    // Counts whole chunks, padding included. A length of 1000 completes at the second chunk
    // (1024), which contributes 488 bytes; a length of 1024 needs a third, which contributes none.
    received_ += kChunkSize;
    // The stream is padded so that its last chunk always lies past the component's end; that
    // chunk completes it.
    if (received_ > length_) {
        completed = std::move(current_);
        // A moved-from optional still holds a value, so without the reset further chunks would be
        // accepted.
        current_.reset();
        return kComponentComplete;
    }
    return kChunkTaken;
}

} // namespace velmora::sim
