#include "xml/XmlReader.h"

#include "xml/CSAXParseHandler.h"

#include <QFile>
#include <QXmlStreamReader>

namespace xmlc {
namespace {

// Configuration documents are a few kilobytes; a larger file is not one and is not read whole.
constexpr qint64 kLargestDocument = 16 << 20;

bool IsXmlBlank(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

class StreamReader : public ISAXReader {
public:
    explicit StreamReader(QByteArrayView bytes)
        : xml_(QByteArray::fromRawData(bytes.data(), bytes.size())) {
        // Names stay qualified names as written and xmlns stays an ordinary attribute.
        xml_.setNamespaceProcessing(false);
    }

    qint64 lineNumber() const override { return xml_.lineNumber(); }

    bool run(SAXParseHandler& handler, QString* error) {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                flushText(handler);
                handler.startElement(*this, xml_.qualifiedName().toString(), attributes());
                break;
            case QXmlStreamReader::EndElement:
                flushText(handler);
                handler.endElement(*this, xml_.qualifiedName().toString());
                break;
            case QXmlStreamReader::Characters:
                appendText(xml_.text());
                break;
            case QXmlStreamReader::DTD:
                return fail(error, QStringLiteral("document type declarations are not accepted"));
            case QXmlStreamReader::EntityReference:
                return fail(
                    error,
                    QStringLiteral("unresolved entity reference '%1'").arg(xml_.name().toString()));
            default:
                break;
            }
        }
        if (xml_.hasError()) {
            return fail(error, xml_.errorString());
        }
        return true;
    }

private:
    // While nothing is pending, leading blanks of a piece are skipped.
    void appendText(QStringView piece) {
        if (pending_.isEmpty()) {
            qsizetype first = 0;
            while (first < piece.size() && IsXmlBlank(piece[first])) {
                ++first;
            }
            piece = piece.mid(first);
        }
        pending_.append(piece);
    }

    // Before a tag, trailing blanks are cut and what remains is delivered.
    void flushText(SAXParseHandler& handler) {
        qsizetype end = pending_.size();
        while (end > 0 && IsXmlBlank(pending_[end - 1])) {
            --end;
        }
        if (end > 0) {
            pending_.truncate(end);
            handler.characters(*this, pending_);
        }
        pending_.clear();
    }

    AttributePairs attributes() const {
        AttributePairs pairs;
        for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
            pairs.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
        }
        return pairs;
    }

    bool fail(QString* error, const QString& why) const {
        if (error != nullptr) {
            *error = QStringLiteral("line %1: %2").arg(xml_.lineNumber()).arg(why);
        }
        return false;
    }

    QXmlStreamReader xml_;
    QString pending_;
};

} // namespace

bool ParseSax(QByteArrayView bytes, SAXParseHandler& handler, QString* error) {
    StreamReader reader(bytes);
    return reader.run(handler, error);
}

bool ParseText(QByteArrayView bytes, Document& roots, QString* error) {
    roots.clear();
    CSAXParseHandler handler;
    if (!ParseSax(bytes, handler, error)) {
        return false;
    }
    roots = handler.takeRoots();
    return true;
}

bool ParseFile(const QString& path, Document& roots, QString* error) {
    roots.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    if (file.size() > kLargestDocument) {
        if (error != nullptr) {
            *error = QStringLiteral("%1 is too large to be a configuration document").arg(path);
        }
        return false;
    }
    return ParseText(file.readAll(), roots, error);
}

} // namespace xmlc
