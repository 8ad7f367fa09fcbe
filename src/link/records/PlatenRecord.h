#pragma once

// `PlatenRecord`, the 98-byte platen identity of 14/13 and 14/10 (selector 0). The serial is all
// 0xFF bytes when not set, so the text fields are kept as raw code units.

#include "link/records/ByteCodec.h"

#include <cstdint>

namespace velmora::records {

struct PlatenRecord {
    static constexpr std::size_t kSize = 98;
    static constexpr std::size_t kTextUnits = 16;
    using Text = Utf16Field<kTextUnits>;

    Text serialNumber{};
    Text deviceName{};
    Text modelName{};
    std::uint16_t modelCode = 0;

    // True unless the serial is the erased value (every code unit 0xFFFF).
    bool HasSerial() const;

    bool operator==(const PlatenRecord&) const = default;
};

// The record as the controller holds it before any write: every byte 0xFF.
PlatenRecord ErasedPlatenRecord();

PlatenRecord DecodePlatenRecord(RecordBytes<PlatenRecord::kSize> bytes);
void EncodePlatenRecord(const PlatenRecord& record, RecordBuffer<PlatenRecord::kSize> out);

} // namespace velmora::records
