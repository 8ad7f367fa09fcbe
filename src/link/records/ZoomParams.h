#pragma once

// The seventeen zoom-motor parameters (`ZoomParams`), at offsets 8 to 75 of the 11/51 reply and
// of the 11/52 request; the write request carries the changed-rows mask at offset 4.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct ZoomParams {
    static constexpr std::size_t kCount = 17;
    static constexpr std::size_t kSize = kCount * 4;

    enum Index : std::size_t {
        RatedVoltage,
        RatedCurrent,
        RatedVelocity,
        MaxVelocity,
        StallVoltage,
        GearRatio,
        EncoderLines,
        VelKp,
        VelKi,
        PosKp,
        PosKi,
        SoftPosLimit,
        SoftNegLimit,
        MechPosLimit,
        MechNegLimit,
        InitialPosition,
        SettleWindow
    };

    std::array<float, kCount> values{};

    bool operator==(const ZoomParams&) const = default;
};

// The parameters sit at offset 8 of both the read reply and the write request.
inline constexpr std::size_t kZoomParamsOffset = 8;
inline constexpr std::size_t kZoomChangedMaskOffset = 4;

ZoomParams DecodeZoomParams(RecordBytes<ZoomParams::kSize> bytes);
void EncodeZoomParams(const ZoomParams& params, RecordBuffer<ZoomParams::kSize> out);

} // namespace velmora::records
