#pragma once

// Reading a document into an element tree. Documents with a DTD are refused, so no external
// entity or DTD is ever fetched and no entity expansion can blow up.

#include "xml/SAXParseHandler.h"
#include "xml/XmlElement.h"

#include <QByteArrayView>
#include <QString>

namespace xmlc {

// Feeds the events of a document to handler. False, with a message in error when given, when
// the document is not well formed or carries a DTD.
bool ParseSax(QByteArrayView bytes, SAXParseHandler& handler, QString* error = nullptr);

// The root list of a document; true only when it parsed completely (roots is cleared first).
// Files above 16 MiB are refused unread.
bool ParseText(QByteArrayView bytes, Document& roots, QString* error = nullptr);
bool ParseFile(const QString& path, Document& roots, QString* error = nullptr);

} // namespace xmlc
