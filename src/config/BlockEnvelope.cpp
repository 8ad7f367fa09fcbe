/*
 * Builds and checks the eight bytes in front of a parameter block, keeping the numbers
 * little-endian whatever the host's byte order. WrapBlock stores the payload's word sum in the
 * header and IsValidEnvelope recomputes it from the payload at hand, so both sides share
 * PayloadChecksum.
 */
#include "config/BlockEnvelope.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::config {

std::uint32_t BlockChecksum(std::span<const std::uint8_t> wrapped, std::size_t lengthInWords) {
    // lengthInWords counts the two envelope words too: 31 words leave 29 to sum, bytes 8 to 123.
    // The clamp keeps a length beyond the buffer from reading past its end.
    const std::size_t words = std::min(lengthInWords, wrapped.size() / 4);
    if (words <= 2) {
        return 0;
    }
    return PayloadChecksum(wrapped.subspan(kEnvelopeSize, (words - 2) * 4));
}

std::uint32_t PayloadChecksum(std::span<const std::uint8_t> payload) {
    std::uint32_t sum = 0;
    // A tail of one to three bytes is not summed.
    for (std::size_t at = 0; at + 4 <= payload.size(); at += 4) {
        sum += qFromLittleEndian<quint32>(payload.data() + at); // wraps modulo 2^32 by design
    }
    return sum;
}

bool WrapBlock(std::uint32_t version, std::span<const std::uint8_t> payload,
               std::span<std::uint8_t> wrapped) {
    if (wrapped.size() != kEnvelopeSize + payload.size()) {
        return false;
    }
    qToLittleEndian<quint32>(version, wrapped.data());
    qToLittleEndian<quint32>(PayloadChecksum(payload), wrapped.data() + 4);
    std::copy(payload.begin(), payload.end(), wrapped.begin() + kEnvelopeSize);
    return true;
}

std::uint32_t EnvelopeVersion(std::span<const std::uint8_t, kEnvelopeSize> header) {
    return qFromLittleEndian<quint32>(header.data());
}

std::uint32_t EnvelopeChecksum(std::span<const std::uint8_t, kEnvelopeSize> header) {
    return qFromLittleEndian<quint32>(header.data() + 4);
}

bool IsValidEnvelope(BlockKind kind, std::span<const std::uint8_t> wrapped) {
    const BlockLayout layout = LayoutOf(kind);
    // The size test comes first because first<kEnvelopeSize>() needs at least eight bytes.
    if (wrapped.size() != layout.WrappedSize()) {
        return false;
    }
    const auto header = wrapped.first<kEnvelopeSize>();
    return EnvelopeVersion(header) == layout.version &&
           EnvelopeChecksum(header) == PayloadChecksum(wrapped.subspan(kEnvelopeSize));
}

} // namespace velmora::config
