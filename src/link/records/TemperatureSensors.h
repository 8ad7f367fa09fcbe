#pragma once

// The thermometer reply of 12/70: 20 sensor entries of 16 bytes from reply offset 8.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct TemperatureSensor {
    static constexpr std::size_t kSize = 16;

    float celsius = 0.0F;
    std::uint16_t location = 0;
    std::array<std::uint8_t, 8> identifier{};

    bool operator==(const TemperatureSensor&) const = default;
};

struct TemperatureSensors {
    static constexpr std::size_t kCount = 20;
    static constexpr std::size_t kReplyOffset = 8;
    static constexpr std::size_t kReplySize = 508;

    std::array<TemperatureSensor, kCount> sensors{};

    bool operator==(const TemperatureSensors&) const = default;
};

// Over the whole 508-byte reply; the header bytes 0 to 7 are left to the caller.
TemperatureSensors DecodeTemperatureSensors(RecordBytes<TemperatureSensors::kReplySize> reply);
void EncodeTemperatureSensors(const TemperatureSensors& sensors,
                              RecordBuffer<TemperatureSensors::kReplySize> reply);

} // namespace velmora::records
