#pragma once

// The reply of 12/56 for one SPI channel: whether a light module answers and what it is.

#include "link/records/ByteCodec.h"
#include "link/records/FirmwareVersion.h"

#include <QString>
#include <cstdint>

namespace velmora::records {

struct LightModuleReply {
    static constexpr std::size_t kSize = 508;
    static constexpr std::uint32_t kNoPca = 0xFFFFFFFFU;

    bool present = false;
    std::uint32_t lightModel = 0; // bits 31-16 unique id, 15-8 variant, 7 released, 6-0 class
    std::uint32_t lightPca = kNoPca;
    std::uint32_t channelCount = 0; // 0 to 40
    std::uint32_t lowestValue = 0;  // also the off value
    std::uint32_t highestValue = 0;
    FirmwareVersion version; // major, minor, build, revision

    std::uint16_t UniqueId() const { return static_cast<std::uint16_t>(lightModel >> 16); }
    std::uint8_t LightClass() const { return static_cast<std::uint8_t>(lightModel & 0x7FU); }

    bool operator==(const LightModuleReply&) const = default;
};

// "Generic", "Profile", "Coax", "Ringlight", or "Error" for any other class (bits 6-0 of the
// light model).
QString LightClassName(std::uint8_t lightClass);

LightModuleReply DecodeLightModuleReply(RecordBytes<LightModuleReply::kSize> reply);
// Writes the fields only; the reply header (bytes 0 to 3) is the caller's.
void EncodeLightModuleReply(const LightModuleReply& module,
                            RecordBuffer<LightModuleReply::kSize> reply);

} // namespace velmora::records
