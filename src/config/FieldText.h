#pragma once

// The text form of a record's field, as files, the change report and the grid show it.

#include "config/FieldInfo.h"
#include "config/SnModelParams.h"
#include "xml/NumberText.h"

#include <QString>

namespace velmora::config {

template <class R> QString FieldText(const FieldInfo<R>& field, const R& record) {
    R source = record; // the accessors hand out references into a mutable record
    return std::visit(
        [&](auto access) {
            const auto& value = access(source);
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<V, Utf16Name>) {
                return NameText(value);
            } else if constexpr (std::is_same_v<V, float>) {
                return xmlc::FormatReal(static_cast<double>(value));
            } else {
                return xmlc::FormatUnsigned(value);
            }
        },
        field.access);
}

} // namespace velmora::config
