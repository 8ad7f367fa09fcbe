/*
 * Converts between a record's typed members and its byte image by walking the record's field
 * table. For each row the stored accessor yields a reference to the member, and that member's C++
 * type picks the conversion at compile time. Both directions must keep the same three cases, or a
 * record would not survive a round trip.
 */
#pragma once

// Little-endian reading and writing of a record's named fields at the offsets of its field
// table. Bytes that no field covers are the caller's business (records carry them unchanged).

#include "config/FieldInfo.h"

#include <QtEndian>
#include <bit>
#include <cstring>
#include <span>

namespace velmora::config {

template <class R>
void DecodeFields(std::span<const FieldInfo<R>> fields, std::span<const std::uint8_t> bytes,
                  R& record) {
    for (const FieldInfo<R>& field : fields) {
        // Nothing checks bounds here: bytes must cover offset plus width of every row, which
        // FieldsFit can prove for a table at compile time.
        const std::uint8_t* at = bytes.data() + field.offset;
        std::visit(
            [&](auto access) {
                auto& value = access(record);
                using V = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<V, Utf16Name>) {
                    for (std::size_t i = 0; i < value.size(); ++i) {
                        // Unit i sits at byte 2 * i, so value[3] comes from bytes 6 and 7 of the
                        // field.
                        value[i] = static_cast<char16_t>(qFromLittleEndian<quint16>(at + 2 * i));
                    }
                } else if constexpr (std::is_same_v<V, float>) {
                    value = std::bit_cast<float>(qFromLittleEndian<quint32>(at));
                } else {
                    value = qFromLittleEndian<V>(at);
                }
            },
            field.access);
    }
}

template <class R>
void EncodeFields(std::span<const FieldInfo<R>> fields, const R& record,
                  std::span<std::uint8_t> bytes) {
    R source = record; // the accessors hand out references into a mutable record
    for (const FieldInfo<R>& field : fields) {
        std::uint8_t* at = bytes.data() + field.offset;
        std::visit(
            [&](auto access) {
                const auto& value = access(source);
                using V = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<V, Utf16Name>) {
                    for (std::size_t i = 0; i < value.size(); ++i) {
                        qToLittleEndian<quint16>(static_cast<quint16>(value[i]), at + 2 * i);
                    }
                } else if constexpr (std::is_same_v<V, float>) {
                    // The float travels as its bit pattern, not as a converted number: 1.0f is
                    // 0x3F800000 and is stored as 00 00 80 3F.
                    qToLittleEndian<quint32>(std::bit_cast<quint32>(value), at);
                } else {
                    qToLittleEndian<V>(value, at);
                }
            },
            field.access);
    }
}

} // namespace velmora::config
