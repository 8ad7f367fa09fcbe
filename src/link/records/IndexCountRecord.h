#pragma once

// The 264-byte index-count record of one axis: a ring of the last 64 encoder counts seen at the
// index pulse. The 11/19 reply holds the X, Y and Z records at offsets 4, 268 and 532.

#include "link/records/ByteCodec.h"

#include <array>
#include <cstdint>

namespace velmora::records {

struct IndexCountRecord {
    static constexpr std::size_t kSize = 264;
    static constexpr std::size_t kRing = 64;

    std::uint32_t count = 0; // counts recorded, 0 to 64
    std::uint32_t next = 0;  // next write position, 0 to 63
    std::array<std::int32_t, kRing> ring{};

    bool operator==(const IndexCountRecord&) const = default;
};

// Offset of axis's record in the 1020-byte reply.
constexpr std::size_t IndexCountOffset(std::size_t axis) {
    return 4 + IndexCountRecord::kSize * axis;
}

IndexCountRecord DecodeIndexCountRecord(RecordBytes<IndexCountRecord::kSize> bytes);
void EncodeIndexCountRecord(const IndexCountRecord& record,
                            RecordBuffer<IndexCountRecord::kSize> out);

} // namespace velmora::records
