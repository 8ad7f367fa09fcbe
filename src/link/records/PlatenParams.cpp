/*
 * Encodes and decodes the platen tuning record and computes its checksum. The sum is taken over
 * encoded bytes, not over the struct, so WithPlatenChecksum encodes into a scratch buffer first.
 * Decoding does not verify the sum; a caller compares PlatenParamsChecksum of the same bytes with
 * the checksum field.
 */
#include "link/records/PlatenParams.h"

namespace velmora::records {
namespace {
constexpr std::size_t kChecksum = 0;
constexpr std::size_t kMarker1 = 2;
constexpr std::size_t kWriteTime = 4;
constexpr std::size_t kMarker2 = 8;
constexpr std::size_t kClosing = 10;
constexpr std::size_t kOpening = 16;
constexpr std::size_t kAcceleration = 22;
constexpr std::size_t kCurrentLimit = 24;
static_assert(kCurrentLimit + 2 == PlatenParams::kSize);

// This order is the wire order and must mirror the one in Move, or the percentages and lengths
// would change places.
std::array<std::uint8_t, 6> Bytes(const PlatenMoveParams& m) {
    return {m.nearLimit, m.liftOff, m.rapid, m.nearLimitBuffer, m.liftOffLength, m.upperLimit};
}

PlatenMoveParams Move(const std::array<std::uint8_t, 6>& b) {
    return {b[0], b[1], b[2], b[3], b[4], b[5]};
}
} // namespace

// Each move is six single bytes, so closing fills 10 to 15 and opening 16 to 21.
PlatenParams DecodePlatenParams(RecordBytes<PlatenParams::kSize> b) {
    PlatenParams p;
    p.checksum = Get<std::uint16_t, kChecksum>(b);
    p.marker1 = Get<std::uint16_t, kMarker1>(b);
    p.writeTime = Get<std::uint32_t, kWriteTime>(b);
    p.marker2 = Get<std::uint16_t, kMarker2>(b);
    p.closing = Move(GetArray<std::uint8_t, kClosing, 6>(b));
    p.opening = Move(GetArray<std::uint8_t, kOpening, 6>(b));
    p.acceleration = Get<std::uint16_t, kAcceleration>(b);
    p.currentLimit = Get<std::uint16_t, kCurrentLimit>(b);
    return p;
}

void EncodePlatenParams(const PlatenParams& p, RecordBuffer<PlatenParams::kSize> b) {
    Put<std::uint16_t, kChecksum>(b, p.checksum);
    Put<std::uint16_t, kMarker1>(b, p.marker1);
    Put<std::uint32_t, kWriteTime>(b, p.writeTime);
    Put<std::uint16_t, kMarker2>(b, p.marker2);
    PutArray<std::uint8_t, kClosing, 6>(b, Bytes(p.closing));
    PutArray<std::uint8_t, kOpening, 6>(b, Bytes(p.opening));
    Put<std::uint16_t, kAcceleration>(b, p.acceleration);
    Put<std::uint16_t, kCurrentLimit>(b, p.currentLimit);
}

std::uint16_t PlatenParamsChecksum(RecordBytes<PlatenParams::kSize> b) {
    // Twelve words from offset 2 reach byte 25, the end of the record, and leave out the checksum
    // itself.
    const auto words = GetArray<std::uint16_t, kMarker1, 12>(b);
    std::uint16_t sum = 0;
    for (const std::uint16_t w : words) {
        // The addition is done in int and the cast keeps the low 16 bits: 0xFFFF + 2 gives 1.
        sum = static_cast<std::uint16_t>(sum + w);
    }
    return sum;
}

PlatenParams WithPlatenChecksum(PlatenParams p) {
    std::array<std::uint8_t, PlatenParams::kSize> bytes{};
    // The old checksum is encoded too but lies outside the sum, so it cannot affect the result. A
    // default record sums to 2, from its two markers.
    EncodePlatenParams(p, bytes);
    p.checksum = PlatenParamsChecksum(bytes);
    return p;
}

} // namespace velmora::records
