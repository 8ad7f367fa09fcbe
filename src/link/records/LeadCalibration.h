#pragma once

// The lead reply of 11/20: nominal, calibrated and in-use lead of each axis's screw, mm/rev.

#include "link/records/ByteCodec.h"

#include <array>

namespace velmora::records {

struct LeadCalibration {
    static constexpr std::size_t kReplySize = 508;

    std::array<float, 3> nominal{};
    std::array<float, 3> calibrated{};
    std::array<float, 3> inUse{};

    bool operator==(const LeadCalibration&) const = default;
};

LeadCalibration DecodeLeadCalibration(RecordBytes<LeadCalibration::kReplySize> reply);
void EncodeLeadCalibration(const LeadCalibration& leads,
                           RecordBuffer<LeadCalibration::kReplySize> reply);

} // namespace velmora::records
