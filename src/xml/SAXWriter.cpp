#include "xml/SAXWriter.h"

#include "fileio/WholeFile.h"

namespace xmlc {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

} // namespace

SAXWriter::SAXWriter() : xml_(&body_) {
    xml_.setAutoFormatting(true);
    xml_.setAutoFormattingIndent(-1); // one TAB per level
    xml_.writeStartDocument(QStringLiteral("1.0"), true);
}

void SAXWriter::addAttribute(const QString& name, const QString& value) {
    attributes_.emplace_back(name, value);
}

void SAXWriter::startElement(const QString& name) {
    xml_.writeStartElement(name);
    for (const auto& [attributeName, value] : attributes_) {
        xml_.writeAttribute(attributeName, value);
    }
    attributes_.clear();
    open_.push_back(name);
}

void SAXWriter::characters(const QString& text) {
    if (!open_.isEmpty() && !text.isEmpty()) {
        xml_.writeCharacters(text);
    }
}

void SAXWriter::endElement() {
    if (open_.isEmpty()) {
        return;
    }
    xml_.writeEndElement();
    open_.pop_back();
}

void SAXWriter::writeTree(const XmlElement& element) {
    for (const auto& attribute : element.attributes) {
        addAttribute(attribute->name, attribute->value);
    }
    startElement(element.name);
    characters(element.text);
    for (const auto& child : element.children) {
        writeTree(*child);
    }
    endElement();
}

QByteArray SAXWriter::finish() {
    while (!open_.isEmpty()) {
        endElement();
    }
    xml_.writeEndDocument();
    // The stream writer ends lines with LF; text LFs become CR LF too, which a reader turns
    // back into LF.
    QByteArray file(kByteOrderMark);
    file.append(body_);
    file.replace("\n", "\r\n");
    return file;
}

QByteArray SerializeDocument(const Document& roots) {
    SAXWriter writer;
    for (const auto& root : roots) {
        writer.writeTree(*root);
    }
    return writer.finish();
}

bool WriteDocument(const QString& path, const Document& roots, QString* error) {
    return velmora::fileio::WriteWholeFile(path, SerializeDocument(roots), error);
}

} // namespace xmlc
