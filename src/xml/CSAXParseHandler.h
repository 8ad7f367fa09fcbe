#pragma once

// Builds the element tree from the reader's events.

#include "xml/SAXParseHandler.h"
#include "xml/XmlElement.h"

namespace xmlc {

class CSAXParseHandler : public SAXParseHandler {
public:
    void StartElement(const ISAXReader& reader, const QString& name,
                      const AttributePairs& attributes) override;
    // Mixed content: the last text run of an element wins.
    void Characters(const ISAXReader& reader, const QString& text) override;
    void EndElement(const ISAXReader& reader, const QString& name) override;

    Document TakeRoots() { return std::move(roots_); }

private:
    std::vector<std::shared_ptr<XmlElement>> open_;
    Document roots_;
};

} // namespace xmlc
