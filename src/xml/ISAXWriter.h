#pragma once

// The operations through which a tree is written. Attributes added before startElement belong
// to that element.

#include <QString>

namespace xmlc {

class ISAXWriter {
public:
    virtual ~ISAXWriter() = default;
    virtual void addAttribute(const QString& name, const QString& value) = 0;
    virtual void startElement(const QString& name) = 0;
    virtual void characters(const QString& text) = 0;
    virtual void endElement() = 0;
};

} // namespace xmlc
