#pragma once

// Reading a document into an element tree. Documents with a DTD are refused, so no external
// entity or DTD is ever fetched and no entity expansion can blow up.

#include "xml/SAXParseHandler.h"
#include "xml/XmlElement.h"

#include <QByteArrayView>
#include <QString>

namespace xmlc {

// Configuration documents nest a handful of levels; deeper documents are refused, so neither
// the reader nor the tree it builds ever recurses without bound.
inline constexpr int kMaxElementDepth = 32;

// Feeds the events of a document to handler. False, with a message in error when given, when
// the document is not well formed, carries a DTD, nests deeper than kMaxElementDepth or has an
// element with more than a few hundred attributes.
bool ParseSax(QByteArrayView bytes, SAXParseHandler& handler, QString* error = nullptr);

// The root list of a document; true only when it parsed completely (roots is cleared first).
// Only regular files are read, and at most 16 MiB of them; a larger file is refused.
bool ParseText(QByteArrayView bytes, Document& roots, QString* error = nullptr);
bool ParseFile(const QString& path, Document& roots, QString* error = nullptr);

} // namespace xmlc
