#pragma once

// The byte layout of a firmware package: the 40-byte package header at the start of the file
// and the 20-byte header in front of every component. Both are little-endian.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::firmware {

inline constexpr std::size_t kPackageHeaderSize = 40;
inline constexpr std::size_t kPackageDigestOffset = 8;
inline constexpr std::size_t kPackageDigestSize = 32;
inline constexpr std::size_t kComponentHeaderSize = 20;
inline constexpr std::size_t kComponentLengthOffset = 4;

// A tag or the magic as four characters, the first one in the lowest byte.
constexpr std::uint32_t TagValue(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

inline constexpr std::uint32_t kPackageMagic = TagValue('\0', 'K', 'V', 'Q');
static_assert(kPackageMagic == 0x51564B00);

struct ComponentVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint32_t build = 0;

    // Major first, then minor, then build.
    auto operator<=>(const ComponentVersion&) const = default;

    // A version word holds major in its upper and minor in its lower 16 bits.
    static ComponentVersion FromPacked(std::uint32_t word, std::uint32_t build) {
        return {static_cast<std::uint16_t>(word >> 16), static_cast<std::uint16_t>(word & 0xFFFFU),
                build};
    }
};

struct PackageHeader {
    std::uint32_t magic = kPackageMagic;
    std::uint32_t payloadLength = 0;
    std::array<std::uint8_t, kPackageDigestSize> digest{};
};

PackageHeader DecodePackageHeader(std::span<const std::uint8_t, kPackageHeaderSize> bytes);
void EncodePackageHeader(const PackageHeader& header,
                         std::span<std::uint8_t, kPackageHeaderSize> bytes);

struct ComponentHeader {
    std::uint32_t tag = 0;
    std::uint32_t length = 0;     // payload bytes after the header
    std::uint32_t identifier = 0; // light model for "LITE", machine model type for "CONF"
    ComponentVersion version;
};

ComponentHeader DecodeComponentHeader(std::span<const std::uint8_t, kComponentHeaderSize> bytes);
void EncodeComponentHeader(const ComponentHeader& header,
                           std::span<std::uint8_t, kComponentHeaderSize> bytes);

} // namespace velmora::firmware
