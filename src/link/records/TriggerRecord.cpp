/*
 * Converts the 48-byte record to and from TriggerRecord through one set of offsets used in both
 * directions. The five fields follow each other without gaps, so encoding overwrites the whole
 * buffer.
 */
#include "link/records/TriggerRecord.h"

namespace velmora::records {
namespace {
constexpr std::size_t kTime = 0;
constexpr std::size_t kSourceMask = 8;
constexpr std::size_t kPosition = 12;
constexpr std::size_t kEncoder = 24;
constexpr std::size_t kReserved = 36;
// The last field ends at 36 + 12 = 48, the record size.
static_assert(kReserved + 12 == TriggerRecord::kSize);
} // namespace

TriggerRecord DecodeTriggerRecord(RecordBytes<TriggerRecord::kSize> bytes) {
    TriggerRecord r;
    r.time = Get<std::uint64_t, kTime>(bytes);
    r.sourceMask = Get<std::uint32_t, kSourceMask>(bytes);
    r.position = GetArray<std::int32_t, kPosition, 3>(bytes);
    r.encoder = GetArray<std::int32_t, kEncoder, 3>(bytes);
    // Kept so that a decoded record encodes back to the same twelve bytes, and so that comparing
    // two records covers them too.
    r.reserved = GetArray<std::uint8_t, kReserved, 12>(bytes);
    return r;
}

void EncodeTriggerRecord(const TriggerRecord& r, RecordBuffer<TriggerRecord::kSize> out) {
    Put<std::uint64_t, kTime>(out, r.time);
    Put<std::uint32_t, kSourceMask>(out, r.sourceMask);
    PutArray<std::int32_t, kPosition, 3>(out, r.position);
    PutArray<std::int32_t, kEncoder, 3>(out, r.encoder);
    PutArray<std::uint8_t, kReserved, 12>(out, r.reserved);
}

} // namespace velmora::records
