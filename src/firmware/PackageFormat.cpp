/*
 * Converts package and component headers between structs and little-endian bytes. Decode and
 * Encode functions are mirror pairs over the same offset constants, so a moved or resized field
 * must change in both. The spans have fixed extents, so a caller hands over exactly one header's
 * worth of bytes and no length is checked here. Values are copied as they stand; judging magic,
 * length and digest is left to the caller.
 */
#include "firmware/PackageFormat.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::firmware {

namespace {

// Field offsets of the component header.
constexpr std::size_t kTagOffset = 0;
constexpr std::size_t kIdentifierOffset = 8;
constexpr std::size_t kMajorOffset = 12;
constexpr std::size_t kMinorOffset = 14;
constexpr std::size_t kBuildOffset = 16;
// Ties the last field, a 4-byte build at 16, to the 20-byte header, so a layout change that misses
// one constant stops the build.
static_assert(kBuildOffset + 4 == kComponentHeaderSize);

// Field offsets of the package header.
constexpr std::size_t kMagicOffset = 0;
constexpr std::size_t kPayloadLengthOffset = 4;
static_assert(kPackageDigestOffset + kPackageDigestSize == kPackageHeaderSize);

// Reads from any alignment; at plus the size of T must lie within the span, which is not checked.
template <typename T, std::size_t N>
T Load(std::span<const std::uint8_t, N> bytes, std::size_t at) {
    return qFromLittleEndian<T>(bytes.data() + at);
}

// T comes from the value passed, so the struct field's type sets how many bytes are written: a
// 16-bit major fills 12 and 13, and widening it would run into minor at 14.
template <typename T, std::size_t N>
void Store(std::span<std::uint8_t, N> bytes, std::size_t at, T v) {
    qToLittleEndian<T>(v, bytes.data() + at);
}

} // namespace

PackageHeader DecodePackageHeader(std::span<const std::uint8_t, kPackageHeaderSize> bytes) {
    PackageHeader header;
    header.magic = Load<std::uint32_t>(bytes, kMagicOffset);
    header.payloadLength = Load<std::uint32_t>(bytes, kPayloadLengthOffset);
    const auto digest = bytes.subspan<kPackageDigestOffset, kPackageDigestSize>();
    std::copy(digest.begin(), digest.end(), header.digest.begin());
    return header;
}

void EncodePackageHeader(const PackageHeader& header,
                         std::span<std::uint8_t, kPackageHeaderSize> bytes) {
    Store(bytes, kMagicOffset, header.magic);
    Store(bytes, kPayloadLengthOffset, header.payloadLength);
    std::copy(header.digest.begin(), header.digest.end(),
              bytes.subspan<kPackageDigestOffset, kPackageDigestSize>().begin());
}

ComponentHeader DecodeComponentHeader(std::span<const std::uint8_t, kComponentHeaderSize> bytes) {
    ComponentHeader header;
    header.tag = Load<std::uint32_t>(bytes, kTagOffset);
    header.length = Load<std::uint32_t>(bytes, kComponentLengthOffset);
    header.identifier = Load<std::uint32_t>(bytes, kIdentifierOffset);
    header.version.major = Load<std::uint16_t>(bytes, kMajorOffset);
    header.version.minor = Load<std::uint16_t>(bytes, kMinorOffset);
    header.version.build = Load<std::uint32_t>(bytes, kBuildOffset);
    return header;
}

void EncodeComponentHeader(const ComponentHeader& header,
                           std::span<std::uint8_t, kComponentHeaderSize> bytes) {
    Store(bytes, kTagOffset, header.tag);
    Store(bytes, kComponentLengthOffset, header.length);
    Store(bytes, kIdentifierOffset, header.identifier);
    Store(bytes, kMajorOffset, header.version.major);
    Store(bytes, kMinorOffset, header.version.minor);
    Store(bytes, kBuildOffset, header.version.build);
}

} // namespace velmora::firmware
