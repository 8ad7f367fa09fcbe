#pragma once

// Writes the document form the configuration files use: the UTF-8 byte-order mark, the
// declaration <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, one element per line,
// one TAB of indentation per level, CR LF line ends.

#include "xml/ISAXWriter.h"
#include "xml/XmlElement.h"

#include <QByteArray>
#include <QStringList>
#include <QXmlStreamWriter>
#include <utility>
#include <vector>

namespace xmlc {

class SAXWriter : public ISAXWriter {
public:
    SAXWriter();

    void AddAttribute(const QString& name, const QString& value) override;
    void StartElement(const QString& name) override;
    void Characters(const QString& text) override;
    void EndElement() override;

    // Writes element and its subtree.
    void WriteTree(const XmlElement& element);

    // Ends every element still open and the document; returns the whole file's bytes.
    QByteArray Finish();

private:
    QByteArray body_;
    QXmlStreamWriter xml_;
    QStringList open_;
    std::vector<std::pair<QString, QString>> attributes_;
};

// The file bytes of a document.
QByteArray SerializeDocument(const Document& roots);

// Writes the document to path in one step (a reader never sees a partial file). False, with a
// message in error when given, when the file cannot be written; path is then left as it was.
bool WriteDocument(const QString& path, const Document& roots, QString* error = nullptr);

} // namespace xmlc
