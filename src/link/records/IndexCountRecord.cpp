/*
 * Copies one axis's index-pulse ring between bytes and struct, keeping the counts in slot order
 * rather than sorting them by age.
 */
#include "link/records/IndexCountRecord.h"

namespace velmora::records {
namespace {
constexpr std::size_t kCount = 0;
constexpr std::size_t kNext = 4;
constexpr std::size_t kRing = 8;
static_assert(kRing + IndexCountRecord::kRing * 4 == IndexCountRecord::kSize);
// Axis 2 starts at 532 and ends at 796.
static_assert(IndexCountOffset(2) + IndexCountRecord::kSize <= 1020);
} // namespace

IndexCountRecord DecodeIndexCountRecord(RecordBytes<IndexCountRecord::kSize> b) {
    IndexCountRecord r;
    r.count = Get<std::uint32_t, kCount>(b);
    r.next = Get<std::uint32_t, kNext>(b);
    // The first kRing is the byte offset 8, the qualified one the 64 elements; count and next
    // arrive without a range check.
    r.ring = GetArray<std::int32_t, kRing, IndexCountRecord::kRing>(b);
    return r;
}

void EncodeIndexCountRecord(const IndexCountRecord& r, RecordBuffer<IndexCountRecord::kSize> b) {
    Put<std::uint32_t, kCount>(b, r.count);
    Put<std::uint32_t, kNext>(b, r.next);
    PutArray<std::int32_t, kRing, IndexCountRecord::kRing>(b, r.ring);
}

} // namespace velmora::records
