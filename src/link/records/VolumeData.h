#pragma once

// The volume-data reply of 11/15: per axis the two physical and the two software travel limits,
// then three further words. Controllers of protocol level 4 or more send the limits as linear
// counts; older ones send them as millimetres in doubles. Both layouts span the 508-byte reply.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct VolumeData {
    static constexpr std::size_t kReplySize = 508;
    // limits[axis][k]: k = 0, 1 physical limits; k = 2, 3 software limits.
    template <typename T> using Limits = std::array<std::array<T, 4>, 3>;

    Limits<std::int32_t> counts{}; // layout of protocol level 4 and above
    Limits<double> millimetres{};  // layout of protocol level 3 and below
    std::array<std::uint32_t, 3> extra{};

    bool operator==(const VolumeData&) const = default;
};

inline constexpr std::uint32_t kVolumeCountsProtocolLevel = 4;

// Reads the layout the protocol level selects; only that layout's limits are filled.
VolumeData DecodeVolumeData(RecordBytes<VolumeData::kReplySize> reply, std::uint32_t protocolLevel);
void EncodeVolumeData(const VolumeData& volume, std::uint32_t protocolLevel,
                      RecordBuffer<VolumeData::kReplySize> reply);

} // namespace velmora::records
