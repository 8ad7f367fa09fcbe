/*
 * Builds, compares and frees element trees held by shared pointers. Building only appends, so call
 * order becomes list order, which comparison respects.
 */
#include "xml/XmlElement.h"

#include <algorithm>

namespace xmlc {

XmlElement::~XmlElement() {
    std::vector<std::shared_ptr<XmlElement>> pending = std::move(children);
    while (!pending.empty()) {
        // This pointer keeps the element alive past pop_back; a count of 1 then means nothing else
        // owns it, while an element shared elsewhere keeps its children.
        std::shared_ptr<XmlElement> last = std::move(pending.back());
        pending.pop_back();
        // The last owner of an element takes its children over before the element dies, so
        // each destructor finds an empty child list.
        if (last.use_count() == 1) {
            for (auto& child : last->children) {
                pending.push_back(std::move(child));
            }
            last->children.clear();
        }
    }
}

std::shared_ptr<XmlElement> MakeElement(const QString& name, const QString& text) {
    auto element = std::make_shared<XmlElement>();
    element->name = name;
    element->text = text;
    return element;
}

// The caller shares the returned element with parent, so later changes to it show in the tree.
std::shared_ptr<XmlElement> AddChild(XmlElement& parent, const QString& name, const QString& text) {
    parent.children.push_back(MakeElement(name, text));
    return parent.children.back();
}

// A repeated name becomes a second entry; nothing is replaced.
void AddAttribute(XmlElement& element, const QString& name, const QString& value) {
    element.attributes.push_back(std::make_shared<XmlAttribute>(XmlAttribute{name, value}));
}

// Recurses once per tree level. The four-iterator std::equal also compares lengths, so two
// children never equal the first two of three.
bool SameTree(const XmlElement& a, const XmlElement& b) {
    const auto sameAttribute = [](const auto& x, const auto& y) {
        return x->name == y->name && x->value == y->value;
    };
    const auto sameChild = [](const auto& x, const auto& y) { return SameTree(*x, *y); };
    return a.name == b.name && a.text == b.text &&
           std::equal(a.attributes.begin(), a.attributes.end(), b.attributes.begin(),
                      b.attributes.end(), sameAttribute) &&
           std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end(),
                      sameChild);
}

} // namespace xmlc
