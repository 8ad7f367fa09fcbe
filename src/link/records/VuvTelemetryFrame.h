#pragma once

// The zoom-lens (VUV) device's telemetry: the 6-byte request and the 96-byte frame of six
// signals with four consecutive samples each.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

inline constexpr std::array<std::uint8_t, 6> kVuvTelemetryRequest{0x5A, 0x5A, 0x01,
                                                                  0x00, 0xA5, 0xA5};

struct VuvTelemetryFrame {
    static constexpr std::size_t kSize = 96;
    static constexpr std::size_t kSamples = 4;
    using Samples = std::array<float, kSamples>;

    Samples positionReference{};
    Samples positionFeedback{};
    Samples velocityReference{};
    Samples velocityFeedback{};
    Samples positionIntegral{};
    Samples velocityIntegral{};

    bool operator==(const VuvTelemetryFrame&) const = default;
};

VuvTelemetryFrame DecodeVuvTelemetryFrame(RecordBytes<VuvTelemetryFrame::kSize> bytes);
void EncodeVuvTelemetryFrame(const VuvTelemetryFrame& frame,
                             RecordBuffer<VuvTelemetryFrame::kSize> out);

} // namespace velmora::records
