#pragma once

// The events through which the reader reports a document, after its text rules: text arrives
// trimmed at both ends, white-space-only text never arrives, names are qualified names exactly
// as written.

#include <QString>
#include <utility>
#include <vector>

namespace xmlc {

// The reader that delivers the events; handlers may ask where it is.
class ISAXReader {
public:
    virtual ~ISAXReader() = default;
    virtual qint64 LineNumber() const = 0;
};

using AttributePairs = std::vector<std::pair<QString, QString>>; // (qualified name, value)

class SAXParseHandler {
public:
    virtual ~SAXParseHandler() = default;
    virtual void StartElement(const ISAXReader& reader, const QString& name,
                              const AttributePairs& attributes) = 0;
    virtual void Characters(const ISAXReader& reader, const QString& text) = 0;
    virtual void EndElement(const ISAXReader& reader, const QString& name) = 0;
};

} // namespace xmlc
