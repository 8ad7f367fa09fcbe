/*
 * Serializes an element tree to XML bytes and writes them to a file. WriteTree recurses through
 * the writer's own operations, which stream into body_, and Finish turns that buffer into the
 * file's final form. SerializeDocument uses a fresh writer for each document.
 */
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

void SAXWriter::AddAttribute(const QString& name, const QString& value) {
    attributes_.emplace_back(name, value);
}

void SAXWriter::StartElement(const QString& name) {
    xml_.writeStartElement(name);
    for (const auto& [attributeName, value] : attributes_) {
        xml_.writeAttribute(attributeName, value);
    }
    // Cleared so that the next element does not inherit these attributes.
    attributes_.clear();
    open_.push_back(name);
}

void SAXWriter::Characters(const QString& text) {
    // Skipping empty text lets an element without content keep its short form.
    if (!open_.isEmpty() && !text.isEmpty()) {
        xml_.writeCharacters(text);
    }
}

void SAXWriter::EndElement() {
    if (open_.isEmpty()) {
        return;
    }
    xml_.writeEndElement();
    open_.pop_back();
}

void SAXWriter::WriteTree(const XmlElement& element) {
    // Attributes must be queued before StartElement, which writes them out; children follow the
    // text.
    for (const auto& attribute : element.attributes) {
        AddAttribute(attribute->name, attribute->value);
    }
    StartElement(element.name);
    Characters(element.text);
    for (const auto& child : element.children) {
        WriteTree(*child);
    }
    EndElement();
}

QByteArray SAXWriter::Finish() {
    // Closes whatever the caller left open, so the end tags are in body_ before it is copied.
    while (!open_.isEmpty()) {
        EndElement();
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
        writer.WriteTree(*root);
    }
    return writer.Finish();
}

bool WriteDocument(const QString& path, const Document& roots, QString* error) {
    return velmora::fileio::WriteWholeFile(path, SerializeDocument(roots), error);
}

} // namespace xmlc
