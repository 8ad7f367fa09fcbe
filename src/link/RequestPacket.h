#pragma once

// A request under construction: zero-filled, header and payload written by little-endian puts
// whose offsets are checked against the packet size at compile time, then stamped with the
// check word of the link's connection value.

#include "link/CheckWord.h"

#include <QtEndian>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::link {

template <std::size_t Size> class RequestPacket {
    static_assert(Size == kShortRequestSize || Size == kLongRequestSize ||
                  Size == kDataRequestSize);

public:
    RequestPacket(std::uint8_t category, std::uint8_t code, std::uint8_t sub = 0) {
        bytes_[0] = category;
        bytes_[1] = code;
        bytes_[2] = sub;
    }

    template <std::size_t Off> void PutByte(std::uint8_t value) {
        static_assert(Off < Size - 4, "field overlaps the check word");
        bytes_[Off] = value;
    }
    template <std::size_t Off> void PutU32(std::uint32_t value) {
        static_assert(Off + 4 <= Size - 4, "field overlaps the check word");
        qToLittleEndian<std::uint32_t>(value, bytes_.data() + Off);
    }
    template <std::size_t Off> void PutF32(float value) {
        PutU32<Off>(std::bit_cast<std::uint32_t>(value));
    }
    template <std::size_t Off, std::size_t N> void PutBytes(std::span<const std::uint8_t, N> data) {
        static_assert(Off + N <= Size - 4, "record overlaps the check word");
        for (std::size_t i = 0; i < N; ++i) {
            bytes_[Off + i] = data[i];
        }
    }
    // Writes value at a position known only at run time; false (and nothing written) when it
    // would reach the check word.
    bool PutU32At(std::size_t offset, std::uint32_t value) {
        if (offset > Size - 8) {
            return false;
        }
        qToLittleEndian<std::uint32_t>(value, bytes_.data() + offset);
        return true;
    }

    void Stamp(std::uint32_t connectionValue) { StampCheckWord(bytes_, connectionValue); }

    std::span<const std::uint8_t, Size> Bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, Size> bytes_{};
};

using ShortRequest = RequestPacket<kShortRequestSize>;
using LongRequest = RequestPacket<kLongRequestSize>;
using DataRequest = RequestPacket<kDataRequestSize>;

} // namespace velmora::link
