/*
 * Converts the 96-byte frame to and from six arrays of four floats. The frame is grouped by
 * signal, not by sample time: the four samples of one signal lie together in 16 bytes, and the
 * next signal follows. Encoding therefore fills the whole buffer.
 */
#include "link/records/VuvTelemetryFrame.h"

namespace velmora::records {
namespace {
constexpr std::size_t kPosRef = 0;
constexpr std::size_t kPosFdbk = 16;
constexpr std::size_t kVelRef = 32;
constexpr std::size_t kVelFdbk = 48;
constexpr std::size_t kPosInteg = 64;
constexpr std::size_t kVelInteg = 80;
constexpr std::size_t kN = VuvTelemetryFrame::kSamples;
// 80 + 4 * 4 = 96. The other offsets assume four samples too, so a different kSamples means
// recomputing them all.
static_assert(kVelInteg + kN * 4 == VuvTelemetryFrame::kSize);
} // namespace

VuvTelemetryFrame DecodeVuvTelemetryFrame(RecordBytes<VuvTelemetryFrame::kSize> b) {
    VuvTelemetryFrame f;
    f.positionReference = GetArray<float, kPosRef, kN>(b);
    f.positionFeedback = GetArray<float, kPosFdbk, kN>(b);
    f.velocityReference = GetArray<float, kVelRef, kN>(b);
    // Sample k lies at 48 + 4 * k, so the third one (k = 2) is read from byte 56.
    f.velocityFeedback = GetArray<float, kVelFdbk, kN>(b);
    f.positionIntegral = GetArray<float, kPosInteg, kN>(b);
    f.velocityIntegral = GetArray<float, kVelInteg, kN>(b);
    return f;
}

void EncodeVuvTelemetryFrame(const VuvTelemetryFrame& f, RecordBuffer<VuvTelemetryFrame::kSize> b) {
    PutArray<float, kPosRef, kN>(b, f.positionReference);
    PutArray<float, kPosFdbk, kN>(b, f.positionFeedback);
    PutArray<float, kVelRef, kN>(b, f.velocityReference);
    PutArray<float, kVelFdbk, kN>(b, f.velocityFeedback);
    PutArray<float, kPosInteg, kN>(b, f.positionIntegral);
    PutArray<float, kVelInteg, kN>(b, f.velocityIntegral);
}

} // namespace velmora::records
