#pragma once

// The operations through which a tree is written. Attributes added before startElement belong
// to that element.

#include <QString>

namespace xmlc {

class ISAXWriter {
public:
    virtual ~ISAXWriter() = default;
    virtual void AddAttribute(const QString& name, const QString& value) = 0;
    virtual void StartElement(const QString& name) = 0;
    virtual void Characters(const QString& text) = 0;
    virtual void EndElement() = 0;
};

} // namespace xmlc
