/*
 * Moves three groups of three floats, one float per axis, between a lead reply and its struct.
 */
#include "link/records/LeadCalibration.h"

namespace velmora::records {
namespace {
constexpr std::size_t kNominal = 4;
constexpr std::size_t kCalibrated = 16;
constexpr std::size_t kInUse = 28;
static_assert(kInUse + 12 <= LeadCalibration::kReplySize);
} // namespace

LeadCalibration DecodeLeadCalibration(RecordBytes<LeadCalibration::kReplySize> b) {
    LeadCalibration l;
    l.nominal = GetArray<float, kNominal, 3>(b);
    l.calibrated = GetArray<float, kCalibrated, 3>(b);
    l.inUse = GetArray<float, kInUse, 3>(b);
    return l;
}

// Writes bytes 4 to 39 only; the four bytes before them and everything from 40 on keep what the
// caller put there.
void EncodeLeadCalibration(const LeadCalibration& l, RecordBuffer<LeadCalibration::kReplySize> b) {
    PutArray<float, kNominal, 3>(b, l.nominal);
    PutArray<float, kCalibrated, 3>(b, l.calibrated);
    PutArray<float, kInUse, 3>(b, l.inUse);
}

} // namespace velmora::records
