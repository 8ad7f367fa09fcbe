/*
 * Converts a light module reply to and from a struct, and names light classes. The fields are
 * decoded even when the present byte is zero, so callers check present before relying on the rest.
 */
#include "link/records/LightModuleReply.h"

namespace velmora::records {
namespace {
constexpr std::size_t kPresent = 4;
// The one-byte flag before it puts this and the later 32-bit fields on odd offsets, so they are
// reached through the byte helpers and not by overlaying a struct.
constexpr std::size_t kModel = 5;
constexpr std::size_t kPca = 9;
constexpr std::size_t kChannels = 21;
constexpr std::size_t kLowest = 25;
constexpr std::size_t kHighest = 29;
// The highest value ends at byte 32; bytes 33 to 52 are neither read nor written here.
constexpr std::size_t kVersion = 53;
constexpr std::size_t kBuild = 57;
constexpr std::size_t kRevision = 61;
static_assert(kRevision + 4 <= LightModuleReply::kSize);
} // namespace

LightModuleReply DecodeLightModuleReply(RecordBytes<LightModuleReply::kSize> b) {
    LightModuleReply m;
    // Any non-zero byte counts as present, while the encoder writes exactly 1, so a 2 comes back
    // as 1.
    m.present = Get<std::uint8_t, kPresent>(b) != 0;
    m.lightModel = Get<std::uint32_t, kModel>(b);
    m.lightPca = Get<std::uint32_t, kPca>(b);
    m.channelCount = Get<std::uint32_t, kChannels>(b);
    m.lowestValue = Get<std::uint32_t, kLowest>(b);
    m.highestValue = Get<std::uint32_t, kHighest>(b);
    // The packed word is split in halves: 0x00010004 becomes major 1, minor 4.
    m.version =
        FirmwareVersion::FromPacked(Get<std::uint32_t, kVersion>(b), Get<std::uint32_t, kBuild>(b),
                                    Get<std::uint32_t, kRevision>(b));
    return m;
}

void EncodeLightModuleReply(const LightModuleReply& m, RecordBuffer<LightModuleReply::kSize> b) {
    Put<std::uint8_t, kPresent>(b, m.present ? 1 : 0);
    Put<std::uint32_t, kModel>(b, m.lightModel);
    Put<std::uint32_t, kPca>(b, m.lightPca);
    Put<std::uint32_t, kChannels>(b, m.channelCount);
    Put<std::uint32_t, kLowest>(b, m.lowestValue);
    Put<std::uint32_t, kHighest>(b, m.highestValue);
    Put<std::uint32_t, kVersion>(b, m.version.Packed());
    Put<std::uint32_t, kBuild>(b, m.version.build);
    Put<std::uint32_t, kRevision>(b, m.version.revision);
}

QString LightClassName(std::uint8_t lightClass) {
    switch (lightClass) {
    case 0:
        return QStringLiteral("Generic");
    case 1:
        return QStringLiteral("Profile");
    case 2:
        return QStringLiteral("Coax");
    case 3:
        return QStringLiteral("Ringlight");
    // LightClass() can yield up to 127, so 4 to 127 end here.
    default:
        return QStringLiteral("Error");
    }
}

} // namespace velmora::records
