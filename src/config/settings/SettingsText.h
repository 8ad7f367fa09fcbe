#pragma once

// The settings file's text: UTF-16LE behind the byte-order mark FF FE, CR LF line ends,
// "[name]" section headers (blanks may stand before them on their line) and "key=value" lines.
// These functions work on the text in memory; SettingsStore adds the file, the lock and saving.

#include <QByteArray>
#include <QString>
#include <optional>

namespace velmora::config {

// The text of a settings file's bytes, or nothing when the file is unusable: bytes that do not
// start with the byte-order mark, or an empty text (an empty file, the mark alone, or NUL
// first). The text ends at its first NUL.
std::optional<QString> DecodeSettingsFile(const QByteArray& bytes);

// The file bytes of text: the byte-order mark (only when text is not empty) and the code units.
QByteArray EncodeSettingsFile(const QString& text);

// Where the body of section name begins (the line after its header), or nothing.
std::optional<qsizetype> FindSectionBody(const QString& text, const QString& name);

// Appends a header for section name and returns where its body begins.
qsizetype AppendSection(QString& text, const QString& name);

// The position and length of key's value in the section whose body begins at body.
struct ValueSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};
std::optional<ValueSpan> FindValue(const QString& text, qsizetype body, const QString& key);

// Sets key to value in the section whose body begins at body: replaces a differing value in
// place, or inserts "key=value" as the section's first line. True when the text changed.
bool SetValue(QString& text, qsizetype body, const QString& key, const QString& value);

// Names, keys and values that cannot break the line structure of the file.
bool IsValidSectionName(const QString& name);
bool IsValidKey(const QString& key);
bool IsValidValue(const QString& value);

} // namespace velmora::config
