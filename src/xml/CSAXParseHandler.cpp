/*
 * Turns start, text and end events into a tree by keeping the currently open elements on a stack.
 */
#include "xml/CSAXParseHandler.h"

namespace xmlc {

void CSAXParseHandler::StartElement(const ISAXReader&, const QString& name,
                                    const AttributePairs& attributes) {
    auto element = MakeElement(name);
    for (const auto& [attributeName, value] : attributes) {
        AddAttribute(*element, attributeName, value);
    }
    open_.push_back(std::move(element));
}

void CSAXParseHandler::Characters(const ISAXReader&, const QString& text) {
    if (!open_.empty()) {
        open_.back()->text = text;
    }
}

// A closed element moves to its parent, now the top of the stack, or to the roots when none is
// left.
void CSAXParseHandler::EndElement(const ISAXReader&, const QString&) {
    if (open_.empty()) {
        return;
    }
    auto element = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) {
        roots_.push_back(std::move(element));
    } else {
        open_.back()->children.push_back(std::move(element));
    }
}

} // namespace xmlc
