#pragma once

// Byte codecs shared by the parameter records. A record R is a struct of named fields plus
// `carried`, every byte of the record as last decoded, and has `R::kSize` and `R::Fields()`.
// Encoding starts from `carried`, so padding and reserved words travel back unchanged.

#include "config/FieldCodec.h"

#include <algorithm>
#include <array>
#include <span>

namespace velmora::config {

template <class R> R DecodeRecord(std::span<const std::uint8_t, R::kSize> bytes) {
    R record;
    std::copy(bytes.begin(), bytes.end(), record.carried.begin());
    DecodeFields<R>(R::Fields(), bytes, record);
    return record;
}

template <class R> void EncodeRecord(const R& record, std::span<std::uint8_t, R::kSize> bytes) {
    std::copy(record.carried.begin(), record.carried.end(), bytes.begin());
    EncodeFields<R>(R::Fields(), record, bytes);
}

template <class R> std::array<std::uint8_t, R::kSize> RecordBytes(const R& record) {
    std::array<std::uint8_t, R::kSize> bytes{};
    EncodeRecord(record, std::span<std::uint8_t, R::kSize>(bytes));
    return bytes;
}

// The three axis records X, Y, Z of the define or the tuning set, back to back.
inline constexpr int kAxisCount = 3;
template <class R> using AxisSet = std::array<R, kAxisCount>;
template <class R> inline constexpr std::size_t kAxisSetSize = kAxisCount* R::kSize;

template <class R> AxisSet<R> DecodeAxisSet(std::span<const std::uint8_t, kAxisSetSize<R>> bytes) {
    AxisSet<R> set;
    for (std::size_t axis = 0; axis < set.size(); ++axis) {
        set[axis] = DecodeRecord<R>(bytes.subspan(axis * R::kSize).template first<R::kSize>());
    }
    return set;
}

template <class R>
void EncodeAxisSet(const AxisSet<R>& set, std::span<std::uint8_t, kAxisSetSize<R>> bytes) {
    for (std::size_t axis = 0; axis < set.size(); ++axis) {
        EncodeRecord(set[axis], bytes.subspan(axis * R::kSize).template first<R::kSize>());
    }
}

template <class R> std::array<std::uint8_t, kAxisSetSize<R>> AxisSetBytes(const AxisSet<R>& set) {
    std::array<std::uint8_t, kAxisSetSize<R>> bytes{};
    EncodeAxisSet<R>(set, bytes);
    return bytes;
}

} // namespace velmora::config
