#pragma once

// A firmware version as the controller reports it: a packed word (major in the upper, minor in
// the lower 16 bits), a build number and, for most components, a revision.

#include <QString>
#include <cstdint>

namespace velmora::records {

struct FirmwareVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint32_t build = 0;
    std::uint32_t revision = 0;

    std::uint32_t Packed() const { return (std::uint32_t{major} << 16) | minor; }
    static FirmwareVersion FromPacked(std::uint32_t word, std::uint32_t build,
                                      std::uint32_t revision = 0) {
        return {static_cast<std::uint16_t>(word >> 16), static_cast<std::uint16_t>(word & 0xFFFFU),
                build, revision};
    }

    bool operator==(const FirmwareVersion&) const = default;
};

// A version as every text shows it: major.minor.build, then the revision in hex ("1.4.22.9a1").
QString VersionDotted(const FirmwareVersion& version);

} // namespace velmora::records
