/*
 * Converts the travel limits between the reply and VolumeData in one of two layouts, chosen by the
 * protocol level. The limits pass through a flat array of twelve values, four in a row per axis,
 * and the three extra words follow directly after them in both layouts.
 */
#include "link/records/VolumeData.h"

namespace velmora::records {
namespace {
// Counts layout: 12 x i32 axis-major from 4, then the three words.
constexpr std::size_t kCounts = 4;
constexpr std::size_t kCountsExtra = 52;
static_assert(kCounts + 12 * 4 == kCountsExtra);
// Millimetre layout: 12 x f64 axis-major from 8, then the three words.
constexpr std::size_t kMm = 8;
constexpr std::size_t kMmExtra = 104;
// 8 + 96 = 104; the extra words then end at byte 116.
static_assert(kMm + 12 * 8 == kMmExtra);
static_assert(kMmExtra + 12 <= VolumeData::kReplySize);

template <typename T, std::size_t Off>
VolumeData::Limits<T> GetLimits(RecordBytes<VolumeData::kReplySize> b) {
    const auto flat = GetArray<T, Off, 12>(b);
    VolumeData::Limits<T> out{};
    for (std::size_t i = 0; i < 12; ++i) {
        // Four values per axis: flat[5] becomes out[1][1], the second physical limit of the second
        // axis.
        out[i / 4][i % 4] = flat[i];
    }
    return out;
}

template <typename T, std::size_t Off>
void PutLimits(RecordBuffer<VolumeData::kReplySize> b, const VolumeData::Limits<T>& limits) {
    std::array<T, 12> flat{};
    for (std::size_t i = 0; i < 12; ++i) {
        flat[i] = limits[i / 4][i % 4];
    }
    PutArray<T, Off, 12>(b, flat);
}
} // namespace

VolumeData DecodeVolumeData(RecordBytes<VolumeData::kReplySize> b, std::uint32_t protocolLevel) {
    VolumeData v;
    // Level 4 itself already uses counts. The limits of the layout not chosen stay zero.
    if (protocolLevel >= kVolumeCountsProtocolLevel) {
        v.counts = GetLimits<std::int32_t, kCounts>(b);
        v.extra = GetArray<std::uint32_t, kCountsExtra, 3>(b);
    } else {
        v.millimetres = GetLimits<double, kMm>(b);
        v.extra = GetArray<std::uint32_t, kMmExtra, 3>(b);
    }
    return v;
}

void EncodeVolumeData(const VolumeData& v, std::uint32_t protocolLevel,
                      RecordBuffer<VolumeData::kReplySize> b) {
    // The level must match the one the data was filled for: limits decoded at level 3 and encoded
    // at level 4 would go out as zero counts, since nothing converts between the two.
    if (protocolLevel >= kVolumeCountsProtocolLevel) {
        PutLimits<std::int32_t, kCounts>(b, v.counts);
        PutArray<std::uint32_t, kCountsExtra, 3>(b, v.extra);
    } else {
        PutLimits<double, kMm>(b, v.millimetres);
        PutArray<std::uint32_t, kMmExtra, 3>(b, v.extra);
    }
}

} // namespace velmora::records
