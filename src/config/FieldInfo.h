#pragma once

// One row per named field of a parameter record: where it sits in the record's bytes, its type
// (which fixes its text form), its element in the configuration document, its row in the
// settings grid and whether the change report compares it. The byte codecs, the XML binding,
// the change report and the grid all walk these tables, so a field is described exactly once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace velmora::config {

// A name as the controller stores it: UTF-16LE in 16 code units, at most 15 characters, then NUL.
using Utf16Name = std::array<char16_t, 16>;

// Text forms: U32 "%lu", F32 "%g", Flag and U16 "%u", Text16 the string itself.
enum class FieldType : std::uint8_t { U32, F32, Flag, U16, Text16 };

constexpr std::size_t FieldWidth(FieldType type) {
    switch (type) {
    case FieldType::U32:
    case FieldType::F32:
        return 4;
    case FieldType::Flag:
        return 1;
    case FieldType::U16:
        return 2;
    case FieldType::Text16:
        return 32;
    }
    return 0;
}

// The element of the configuration document that holds a field's element.
enum class XmlPlace : std::uint8_t { None, SnModel, Axis, Machine, TouchProbe, Tp20, Tp200 };

// Typed access to one field of a record; the alternative's index is the field's FieldType.
template <class R>
using FieldAccess = std::variant<std::uint32_t& (*)(R&), float& (*)(R&), std::uint8_t& (*)(R&),
                                 std::uint16_t& (*)(R&), Utf16Name& (*)(R&)>;

template <class R> struct FieldInfo {
    std::string_view name; // as the change report prints it, e.g. "sPrbTP20.fDebounceTimeFast"
    std::size_t offset;    // byte offset inside the record
    FieldAccess<R> access;
    std::string_view xmlElement; // empty: not in the configuration document
    XmlPlace xmlPlace;
    int axis; // accessory arrays: the axis whose element holds it; -1 otherwise
    std::string_view gridLabel;
    std::string_view unit;
    bool reported; // compared by the change report

    constexpr FieldType Type() const { return static_cast<FieldType>(access.index()); }
};

template <class T> struct MemberTraits;
template <class C, class V> struct MemberTraits<V C::*> {
    using Class = C;
    using Value = V;
};

// FieldAccess for a plain data member: Member<&AxisDefineParams::uiPWMDutyMax>().
template <auto M> constexpr FieldAccess<typename MemberTraits<decltype(M)>::Class> Member() {
    using C = typename MemberTraits<decltype(M)>::Class;
    using V = typename MemberTraits<decltype(M)>::Value;
    V& (*access)(C&) = [](C& record) -> V& { return record.*M; };
    return access;
}

// True when every field lies inside a record of recordSize bytes and no two fields overlap;
// the record files check their tables with it at compile time.
template <class R, std::size_t N>
constexpr bool FieldsFit(const std::array<FieldInfo<R>, N>& fields, std::size_t recordSize) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t end = fields[i].offset + FieldWidth(fields[i].Type());
        if (end > recordSize) {
            return false;
        }
        for (std::size_t j = i + 1; j < N; ++j) {
            const std::size_t otherEnd = fields[j].offset + FieldWidth(fields[j].Type());
            if (fields[i].offset < otherEnd && fields[j].offset < end) {
                return false;
            }
        }
    }
    return true;
}

} // namespace velmora::config
