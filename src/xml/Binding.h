#pragma once

// Binding tables: element name (exact, case-sensitive) to a typed target. Applying an element
// converts its text into the bound target; a text that is not a number of the target's type
// is a conversion error that ends the read.

#include "xml/XmlElement.h"

#include <QString>
#include <cstdint>
#include <map>
#include <variant>

namespace xmlc {

// A flag byte: any non-zero number stores 1.
struct FlagTarget {
    std::uint8_t* byte;
};

using BindingTarget = std::variant<float*, double*, std::uint16_t*, std::uint32_t*, std::uint64_t*,
                                   FlagTarget, QString*>;

struct Binding {
    BindingTarget target;
    bool seen = false;
};

using BindingTable = std::map<QString, Binding>;

// Converts element's text into the target bound to its name and marks the binding seen; an
// element whose name has no binding is ignored (true). False on a conversion error, with a
// message in error when given; the target is then unchanged.
bool ApplyElement(BindingTable& table, const XmlElement& element, QString* error = nullptr);

// True when every binding has been seen (an empty table gives true).
bool AllSeen(const BindingTable& table);

} // namespace xmlc
