#pragma once

// The element tree the configuration documents are read into and written from. Elements and
// attributes are shared objects; a parent owns its children through its lists.

#include <QString>
#include <memory>
#include <vector>

namespace xmlc {

struct XmlAttribute {
    QString name; // qualified name as written
    QString value;
};

struct XmlElement {
    XmlElement() = default;
    XmlElement(const XmlElement&) = default;
    XmlElement(XmlElement&&) = default;
    XmlElement& operator=(const XmlElement&) = default;
    XmlElement& operator=(XmlElement&&) = default;
    // Releases the subtree with a loop rather than recursion, so no tree is too deep to free.
    ~XmlElement();

    QString name; // qualified name as written, prefix included
    QString text; // trimmed at both ends; empty when the element holds no text
    std::vector<std::shared_ptr<XmlAttribute>> attributes;
    std::vector<std::shared_ptr<XmlElement>> children;
};

// The root elements of a document, in order; a well-formed document has exactly one.
using Document = std::vector<std::shared_ptr<XmlElement>>;

// A new element with no attributes and no children.
std::shared_ptr<XmlElement> MakeElement(const QString& name, const QString& text = {});

// Appends a new child element to parent and returns it.
std::shared_ptr<XmlElement> AddChild(XmlElement& parent, const QString& name,
                                     const QString& text = {});

void AddAttribute(XmlElement& element, const QString& name, const QString& value);

// Trees are equal when names, texts, attributes and children are equal, in order.
bool SameTree(const XmlElement& a, const XmlElement& b);

} // namespace xmlc
