/*
 * Maps the 64-byte record to SyncSettings and back through one shared table of byte offsets.
 * Decoder and encoder list the same fields in the same order with the same widths, so a field that
 * is moved or resized has to change in the table and in both functions. Values pass through as raw
 * integers, without range checks.
 */
#include "link/records/SyncSettings.h"

namespace velmora::records {
namespace {
constexpr std::size_t kEnableMask = 0x00;
constexpr std::size_t kChannel1Outputs = 0x04;
constexpr std::size_t kChannel2Outputs = 0x06;
constexpr std::size_t kReserved08 = 0x08;
constexpr std::size_t kTriggerMode = 0x0C;
// Four bytes wide but not on a 4-byte boundary, as are the three 32-bit fields after it (0x12,
// 0x16, 0x1A). A plain struct would get padding here, so the record can't simply be copied over
// SyncSettings.
constexpr std::size_t kEdgeMask = 0x0E;
constexpr std::size_t kTriggerPeriod = 0x12;
constexpr std::size_t kTriggerCount = 0x16;
constexpr std::size_t kField1A = 0x1A;
constexpr std::size_t kReserved1E = 0x1E;
constexpr std::size_t kExpSyncOutDelay = 0x20;
constexpr std::size_t kProfOutDelay = 0x22;
constexpr std::size_t kAction = 0x24;
constexpr std::size_t kChannel1Copy = 0x26;
constexpr std::size_t kChannel2Copy = 0x28;
constexpr std::size_t kChannel1Input = 0x2A;
constexpr std::size_t kChannel2Input = 0x2C;
constexpr std::size_t kOutputEdgeMask = 0x2E;
constexpr std::size_t kOutputDelays = 0x30;
// 48 + 16 = 64: the delays end exactly at the record's end. This checks the last field only; a
// wrong offset further up would still compile.
static_assert(kOutputDelays + 8 * 2 == SyncSettings::kSize);
} // namespace

SyncSettings DecodeSyncSettings(RecordBytes<SyncSettings::kSize> b) {
    SyncSettings s;
    s.enableMask = Get<std::uint32_t, kEnableMask>(b);
    s.channel1Outputs = Get<std::uint16_t, kChannel1Outputs>(b);
    s.channel2Outputs = Get<std::uint16_t, kChannel2Outputs>(b);
    s.reserved08 = GetArray<std::uint8_t, kReserved08, 4>(b);
    // Kept as the raw number, not as TriggerMode, so a value outside the enum survives decoding
    // and encoding.
    s.triggerMode = Get<std::uint16_t, kTriggerMode>(b);
    s.edgeMask = Get<std::uint32_t, kEdgeMask>(b);
    s.triggerPeriod = Get<std::uint32_t, kTriggerPeriod>(b);
    s.triggerCount = Get<std::uint32_t, kTriggerCount>(b);
    s.field1A = Get<std::uint32_t, kField1A>(b);
    s.reserved1E = Get<std::uint16_t, kReserved1E>(b);
    s.expSyncOutDelay = Get<std::uint16_t, kExpSyncOutDelay>(b);
    s.profOutDelay = Get<std::uint16_t, kProfOutDelay>(b);
    s.action = Get<std::uint16_t, kAction>(b);
    s.channel1OutputsCopy = Get<std::uint16_t, kChannel1Copy>(b);
    s.channel2OutputsCopy = Get<std::uint16_t, kChannel2Copy>(b);
    s.channel1Input = Get<std::uint16_t, kChannel1Input>(b);
    s.channel2Input = Get<std::uint16_t, kChannel2Input>(b);
    s.outputEdgeMask = Get<std::uint16_t, kOutputEdgeMask>(b);
    s.outputDelays = GetArray<std::uint16_t, kOutputDelays, 8>(b);
    return s;
}

// The fields cover all 64 bytes without a gap, so the buffer needs no clearing first. A field
// removed here would leave its old bytes in the buffer.
void EncodeSyncSettings(const SyncSettings& s, RecordBuffer<SyncSettings::kSize> b) {
    Put<std::uint32_t, kEnableMask>(b, s.enableMask);
    Put<std::uint16_t, kChannel1Outputs>(b, s.channel1Outputs);
    Put<std::uint16_t, kChannel2Outputs>(b, s.channel2Outputs);
    PutArray<std::uint8_t, kReserved08, 4>(b, s.reserved08);
    Put<std::uint16_t, kTriggerMode>(b, s.triggerMode);
    Put<std::uint32_t, kEdgeMask>(b, s.edgeMask);
    Put<std::uint32_t, kTriggerPeriod>(b, s.triggerPeriod);
    Put<std::uint32_t, kTriggerCount>(b, s.triggerCount);
    Put<std::uint32_t, kField1A>(b, s.field1A);
    Put<std::uint16_t, kReserved1E>(b, s.reserved1E);
    Put<std::uint16_t, kExpSyncOutDelay>(b, s.expSyncOutDelay);
    Put<std::uint16_t, kProfOutDelay>(b, s.profOutDelay);
    Put<std::uint16_t, kAction>(b, s.action);
    // The copies come from their own members, not from channel1Outputs and channel2Outputs; a
    // caller that changes the outputs has to set the copies itself.
    Put<std::uint16_t, kChannel1Copy>(b, s.channel1OutputsCopy);
    Put<std::uint16_t, kChannel2Copy>(b, s.channel2OutputsCopy);
    Put<std::uint16_t, kChannel1Input>(b, s.channel1Input);
    Put<std::uint16_t, kChannel2Input>(b, s.channel2Input);
    Put<std::uint16_t, kOutputEdgeMask>(b, s.outputEdgeMask);
    PutArray<std::uint16_t, kOutputDelays, 8>(b, s.outputDelays);
}

} // namespace velmora::records
