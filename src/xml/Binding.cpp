/*
 * Writes the text of XML elements into variables through a table keyed by element name.
 * ApplyElement looks up the binding, and Convert picks the parser that fits the target's type. A
 * binding is marked seen only after its conversion succeeded, which is what AllSeen later checks.
 * The table holds plain pointers, so the targets must outlive its use.
 */
#include "xml/Binding.h"

#include "xml/NumberText.h"

#include <algorithm>

namespace xmlc {
namespace {

// Merges several lambdas into one callable, so std::visit picks the one matching the pointer type
// held.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Stores text into target; false when it does not convert.
bool Convert(const BindingTarget& target, const QString& text) {
    // Writes only when the parser returned a value, so a failed conversion leaves the destination
    // untouched.
    const auto store = [](auto* destination, const auto& value) {
        if (!value) {
            return false;
        }
        *destination = *value;
        return true;
    };
    return std::visit(Overloaded{
                          [&](float* f) { return store(f, ParseFloat(text)); },
                          [&](double* d) { return store(d, ParseDouble(text)); },
                          [&](std::uint16_t* u) {
                              // Parsed as 32 bits and then cut: "65537" stores 1.
                              const auto value = ParseU32(text);
                              if (value) {
                                  *u = static_cast<std::uint16_t>(*value & 0xFFFFu); // low 16 bits
                              }
                              return value.has_value();
                          },
                          [&](std::uint32_t* u) { return store(u, ParseU32(text)); },
                          [&](std::uint64_t* u) { return store(u, ParseU64(text)); },
                          [&](FlagTarget flag) {
                              const auto value = ParseU32(text);
                              // Tested at full width before narrowing, so "256" stores 1 rather
                              // than its low byte, 0.
                              if (value) {
                                  *flag.byte = *value != 0 ? 1 : 0;
                              }
                              return value.has_value();
                          },
                          [&](QString* s) {
                              *s = text;
                              return true;
                          },
                      },
                      target);
}

} // namespace

bool ApplyElement(BindingTable& table, const XmlElement& element, QString* error) {
    const auto found = table.find(element.name);
    if (found == table.end()) {
        return true;
    }
    if (!Convert(found->second.target, element.text)) {
        if (error != nullptr) {
            *error = QStringLiteral("\"%1\" is not a valid value for <%2>")
                         .arg(element.text, element.name);
        }
        return false;
    }
    // A repeated element overwrites the target again, so its last valid value stays.
    found->second.seen = true;
    return true;
}

bool AllSeen(const BindingTable& table) {
    return std::all_of(table.begin(), table.end(),
                       [](const auto& entry) { return entry.second.seen; });
}

} // namespace xmlc
