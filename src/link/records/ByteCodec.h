#pragma once

// Little-endian field access over fixed-size byte spans. Every record codec reads and writes its
// fields through these helpers, so a field that would reach past the end of its record is a
// compile error rather than a buffer overrun: the offset and the record size are both constants.

#include <QString>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

namespace velmora::records {

template <std::size_t N> using RecordBytes = std::span<const std::uint8_t, N>;
template <std::size_t N> using RecordBuffer = std::span<std::uint8_t, N>;

namespace detail {

template <typename T>
using WireInt = std::conditional_t<std::is_same_v<T, float>, std::uint32_t,
                                   std::conditional_t<std::is_same_v<T, double>, std::uint64_t, T>>;

template <typename T> T LoadLe(const std::uint8_t* at) {
    using W = WireInt<T>;
    const W raw = qFromLittleEndian<W>(at);
    if constexpr (std::is_floating_point_v<T>) {
        return std::bit_cast<T>(raw);
    } else {
        return raw;
    }
}

template <typename T> void StoreLe(std::uint8_t* at, T value) {
    using W = WireInt<T>;
    if constexpr (std::is_floating_point_v<T>) {
        qToLittleEndian<W>(std::bit_cast<W>(value), at);
    } else {
        qToLittleEndian<W>(value, at);
    }
}

} // namespace detail

// One field of type T at byte offset Off.
template <typename T, std::size_t Off, std::size_t N> T Get(RecordBytes<N> bytes) {
    static_assert(Off + sizeof(T) <= N, "field reaches past the end of the record");
    return detail::LoadLe<T>(bytes.data() + Off);
}

template <typename T, std::size_t Off, std::size_t N> void Put(RecordBuffer<N> bytes, T value) {
    static_assert(Off + sizeof(T) <= N, "field reaches past the end of the record");
    detail::StoreLe<T>(bytes.data() + Off, value);
}

// Count consecutive fields of type T starting at Off.
template <typename T, std::size_t Off, std::size_t Count, std::size_t N>
std::array<T, Count> GetArray(RecordBytes<N> bytes) {
    static_assert(Off + sizeof(T) * Count <= N, "array reaches past the end of the record");
    std::array<T, Count> out{};
    for (std::size_t i = 0; i < Count; ++i) {
        out[i] = detail::LoadLe<T>(bytes.data() + Off + i * sizeof(T));
    }
    return out;
}

template <typename T, std::size_t Off, std::size_t Count, std::size_t N>
void PutArray(RecordBuffer<N> bytes, const std::array<T, Count>& values) {
    static_assert(Off + sizeof(T) * Count <= N, "array reaches past the end of the record");
    for (std::size_t i = 0; i < Count; ++i) {
        detail::StoreLe<T>(bytes.data() + Off + i * sizeof(T), values[i]);
    }
}

// The fixed-size view of Size bytes at offset within a buffer of any length; nothing when the
// buffer is too short, so a short reply is refused rather than read past its end.
template <std::size_t Size>
std::optional<RecordBytes<Size>> ViewAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < Size) {
        return std::nullopt;
    }
    return bytes.subspan(offset).template first<Size>();
}

// Fixed UTF-16LE text fields of Units code units (NUL-terminated inside the field when shorter).
template <std::size_t Units> using Utf16Field = std::array<char16_t, Units>;

template <std::size_t Off, std::size_t Units, std::size_t N>
Utf16Field<Units> GetUtf16(RecordBytes<N> bytes) {
    const auto units = GetArray<std::uint16_t, Off, Units>(bytes);
    Utf16Field<Units> out{};
    for (std::size_t i = 0; i < Units; ++i) {
        out[i] = static_cast<char16_t>(units[i]);
    }
    return out;
}

template <std::size_t Off, std::size_t Units, std::size_t N>
void PutUtf16(RecordBuffer<N> bytes, const Utf16Field<Units>& field) {
    std::array<std::uint16_t, Units> units{};
    for (std::size_t i = 0; i < Units; ++i) {
        units[i] = static_cast<std::uint16_t>(field[i]);
    }
    PutArray<std::uint16_t, Off, Units>(bytes, units);
}

// The text up to the first NUL (the whole field when there is none).
template <std::size_t Units> QString TextOf(const Utf16Field<Units>& field) {
    std::size_t length = 0;
    while (length < Units && field[length] != u'\0') {
        ++length;
    }
    return QString::fromUtf16(field.data(), static_cast<qsizetype>(length));
}

// A field holding at most Units - 1 characters of text and a terminating NUL, zero-filled.
template <std::size_t Units> Utf16Field<Units> FieldOf(const QString& text) {
    Utf16Field<Units> out{};
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(text.size()), Units - 1);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = text.at(static_cast<qsizetype>(i)).unicode();
    }
    return out;
}

} // namespace velmora::records
