#include "xml/XmlReader.h"

#include "fileio/WholeFile.h"
#include "xml/CSAXParseHandler.h"

#include <QXmlStreamReader>

namespace xmlc {
namespace {

// Configuration documents are a few kilobytes; a larger file is not one and is not read whole.
constexpr qint64 kLargestDocument = 16 << 20;

// Attributes that can stand on one element. Qt's reader checks each attribute of a tag against
// all earlier ones, so a tag with a hundred thousand of them takes minutes; such a document is
// refused before it reaches the reader.
constexpr int kMaxAttributes = 256;

// A rough count of the attributes in each tag: "=" signs outside quotes between "<" and ">". It
// can only undercount (an apostrophe in a comment opens a quote that hides what follows), so a
// document it refuses does have a tag with too many attributes.
bool HasTagWithTooManyAttributes(QByteArrayView bytes) {
    bool inTag = false;
    char quote = 0;
    int count = 0;
    for (const char c : bytes) {
        if (!inTag) {
            inTag = c == '<';
            count = 0;
        } else if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            if (++count > kMaxAttributes) {
                return true;
            }
        } else if (c == '>') {
            inTag = false;
        }
    }
    return false;
}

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

    qint64 LineNumber() const override { return xml_.lineNumber(); }

    bool Run(SAXParseHandler& handler, QString* error) {
        int depth = 0;
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                if (++depth > kMaxElementDepth) {
                    return Fail(error,
                                QStringLiteral("elements are nested more than %1 levels deep")
                                    .arg(kMaxElementDepth));
                }
                FlushText(handler);
                handler.StartElement(*this, xml_.qualifiedName().toString(), Attributes());
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                FlushText(handler);
                handler.EndElement(*this, xml_.qualifiedName().toString());
                break;
            case QXmlStreamReader::Characters:
                AppendText(xml_.text());
                break;
            case QXmlStreamReader::DTD:
                return Fail(error, QStringLiteral("document type declarations are not accepted"));
            case QXmlStreamReader::EntityReference:
                return Fail(
                    error,
                    QStringLiteral("unresolved entity reference '%1'").arg(xml_.name().toString()));
            default:
                break;
            }
        }
        if (xml_.hasError()) {
            return Fail(error, xml_.errorString());
        }
        return true;
    }

private:
    // While nothing is pending, leading blanks of a piece are skipped.
    void AppendText(QStringView piece) {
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
    void FlushText(SAXParseHandler& handler) {
        qsizetype end = pending_.size();
        while (end > 0 && IsXmlBlank(pending_[end - 1])) {
            --end;
        }
        if (end > 0) {
            pending_.truncate(end);
            handler.Characters(*this, pending_);
        }
        pending_.clear();
    }

    AttributePairs Attributes() const {
        AttributePairs pairs;
        for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
            pairs.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
        }
        return pairs;
    }

    bool Fail(QString* error, const QString& why) const {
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
    if (HasTagWithTooManyAttributes(bytes)) {
        if (error != nullptr) {
            *error = QStringLiteral("an element has more than %1 attributes").arg(kMaxAttributes);
        }
        return false;
    }
    StreamReader reader(bytes);
    return reader.Run(handler, error);
}

bool ParseText(QByteArrayView bytes, Document& roots, QString* error) {
    roots.clear();
    CSAXParseHandler handler;
    if (!ParseSax(bytes, handler, error)) {
        return false;
    }
    roots = handler.TakeRoots();
    return true;
}

bool ParseFile(const QString& path, Document& roots, QString* error) {
    roots.clear();
    const std::optional<QByteArray> bytes =
        velmora::fileio::ReadRegularFile(path, kLargestDocument, error);
    return bytes && ParseText(*bytes, roots, error);
}

} // namespace xmlc
