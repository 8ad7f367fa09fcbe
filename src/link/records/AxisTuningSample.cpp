/*
 * Translates one axis's servo record between 72 packed bytes and a struct. Decoder and encoder
 * share one table of offsets but each spells out the field types, so a retyped field has to change
 * in both. Values pass through unchecked and unscaled.
 */
#include "link/records/AxisTuningSample.h"

namespace velmora::records {
namespace {
constexpr std::size_t kTime = 0;
// The time stamp fills bytes 0 to 7, so the first 32-bit field starts at 8.
constexpr std::size_t kLinPosCmd = 8;
constexpr std::size_t kCmdVel = 12;
constexpr std::size_t kCmdAcc = 16;
constexpr std::size_t kLinPosSrc = 20;
constexpr std::size_t kLinPosErr = 24;
constexpr std::size_t kPosInteg = 28;
constexpr std::size_t kVelPosSrc = 32;
constexpr std::size_t kVelRef = 36;
constexpr std::size_t kVelLimited = 40;
constexpr std::size_t kVelLpf = 44;
constexpr std::size_t kVelErr = 48;
constexpr std::size_t kVelInteg = 52;
constexpr std::size_t kPwmDutyCmd = 56;
constexpr std::size_t kCurrent = 60;
constexpr std::size_t kSyncErr = 64;
// Two bytes of flags are followed by two single-byte fields, which closes the record at byte 71
// without a gap.
constexpr std::size_t kLoopFlags = 68;
constexpr std::size_t kSpare = 70;
constexpr std::size_t kTriggerFlags = 71;
// Ties the table to the declared size: the last field is one byte wide, so 71 + 1 must give 72.
static_assert(kTriggerFlags + 1 == AxisTuningSample::kSize);
// Axis 2 starts at 4 + 72 * 2 = 148 and ends at 220, inside the 508-byte limit.
static_assert(AxisTuningSampleOffset(2) + AxisTuningSample::kSize <= 508);
} // namespace

AxisTuningSample DecodeAxisTuningSample(RecordBytes<AxisTuningSample::kSize> b) {
    AxisTuningSample s;
    s.timeNs = Get<std::int64_t, kTime>(b);
    s.linPosCmd = Get<std::int32_t, kLinPosCmd>(b);
    s.cmdVel = Get<float, kCmdVel>(b);
    s.cmdAcc = Get<float, kCmdAcc>(b);
    s.linPosSrc = Get<std::int32_t, kLinPosSrc>(b);
    s.linPosErr = Get<std::int32_t, kLinPosErr>(b);
    s.posInteg = Get<float, kPosInteg>(b);
    s.velPosSrc = Get<std::int32_t, kVelPosSrc>(b);
    s.velRef = Get<float, kVelRef>(b);
    s.velLimited = Get<float, kVelLimited>(b);
    s.velLpf = Get<float, kVelLpf>(b);
    s.velErr = Get<float, kVelErr>(b);
    s.velInteg = Get<float, kVelInteg>(b);
    s.pwmDutyCmd = Get<float, kPwmDutyCmd>(b);
    s.current = Get<float, kCurrent>(b);
    s.syncErr = Get<std::int32_t, kSyncErr>(b);
    // Kept as the raw word, so bits without a named mask survive a round trip; 0x0006 has both
    // kLoopMoving and kLoopSettled set.
    s.loopFlags = Get<std::uint16_t, kLoopFlags>(b);
    s.spare = Get<std::uint8_t, kSpare>(b);
    s.triggerFlags = Get<std::uint8_t, kTriggerFlags>(b);
    return s;
}

// The fields cover all 72 bytes between them, so nothing of the buffer's earlier content remains
// and it needs no clearing first.
void EncodeAxisTuningSample(const AxisTuningSample& s, RecordBuffer<AxisTuningSample::kSize> b) {
    Put<std::int64_t, kTime>(b, s.timeNs);
    Put<std::int32_t, kLinPosCmd>(b, s.linPosCmd);
    Put<float, kCmdVel>(b, s.cmdVel);
    Put<float, kCmdAcc>(b, s.cmdAcc);
    Put<std::int32_t, kLinPosSrc>(b, s.linPosSrc);
    Put<std::int32_t, kLinPosErr>(b, s.linPosErr);
    Put<float, kPosInteg>(b, s.posInteg);
    Put<std::int32_t, kVelPosSrc>(b, s.velPosSrc);
    Put<float, kVelRef>(b, s.velRef);
    Put<float, kVelLimited>(b, s.velLimited);
    Put<float, kVelLpf>(b, s.velLpf);
    Put<float, kVelErr>(b, s.velErr);
    Put<float, kVelInteg>(b, s.velInteg);
    Put<float, kPwmDutyCmd>(b, s.pwmDutyCmd);
    Put<float, kCurrent>(b, s.current);
    Put<std::int32_t, kSyncErr>(b, s.syncErr);
    Put<std::uint16_t, kLoopFlags>(b, s.loopFlags);
    Put<std::uint8_t, kSpare>(b, s.spare);
    Put<std::uint8_t, kTriggerFlags>(b, s.triggerFlags);
}

} // namespace velmora::records
