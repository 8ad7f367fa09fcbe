/*
 * Converts a platen's identity record between bytes and struct, and models the erased state, in
 * which every text unit and the model code are 0xFFFF. Text fields are copied unit by unit without
 * trimming, so an erased record stays recognisable after decoding.
 */
#include "link/records/PlatenRecord.h"

#include <algorithm>

namespace velmora::records {
namespace {
constexpr std::size_t kUnits = PlatenRecord::kTextUnits;
constexpr std::size_t kSerial = 0;
constexpr std::size_t kDeviceName = 32;
constexpr std::size_t kModelName = 64;
constexpr std::size_t kModelCode = 96;
static_assert(kModelCode + 2 == PlatenRecord::kSize);
} // namespace

// One unit other than 0xFFFF is enough, so a serial field of all NULs still counts as present.
bool PlatenRecord::HasSerial() const {
    return !std::ranges::all_of(serialNumber, [](char16_t c) { return c == u'\xFFFF'; });
}

// HasSerial() returns false for this record.
PlatenRecord ErasedPlatenRecord() {
    PlatenRecord r;
    r.serialNumber.fill(u'\xFFFF');
    r.deviceName.fill(u'\xFFFF');
    r.modelName.fill(u'\xFFFF');
    r.modelCode = 0xFFFF;
    return r;
}

PlatenRecord DecodePlatenRecord(RecordBytes<PlatenRecord::kSize> b) {
    PlatenRecord r;
    r.serialNumber = GetUtf16<kSerial, kUnits>(b);
    r.deviceName = GetUtf16<kDeviceName, kUnits>(b);
    r.modelName = GetUtf16<kModelName, kUnits>(b);
    r.modelCode = Get<std::uint16_t, kModelCode>(b);
    return r;
}

// Three text fields and the two-byte code fill the record, so no byte keeps its old value.
void EncodePlatenRecord(const PlatenRecord& r, RecordBuffer<PlatenRecord::kSize> b) {
    PutUtf16<kSerial, kUnits>(b, r.serialNumber);
    PutUtf16<kDeviceName, kUnits>(b, r.deviceName);
    PutUtf16<kModelName, kUnits>(b, r.modelName);
    Put<std::uint16_t, kModelCode>(b, r.modelCode);
}

} // namespace velmora::records
