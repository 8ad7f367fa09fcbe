/*
 * Decodes and encodes the settings text and edits it in place, without building a parsed model, so
 * lines that are not touched keep their exact form. Positions are offsets into the string:
 * FindSectionBody or AppendSection yields the start of a body, and FindValue and SetValue search
 * from there to the next header line. The validity checks are separate; SettingsStore runs them
 * before it passes names, keys or values on.
 */
#include "config/settings/SettingsText.h"

#include <QtEndian>

namespace velmora::config {

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

bool IsLineBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

bool HasLineBreakOrNul(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(u'\0'));
}

// A line whose first non-blank character is "[" starts a section. The blanks are allowed because
// a header indented by blanks is found as a header, so it must also end the section before it.
bool IsHeaderLine(const QString& text, qsizetype lineStart) {
    qsizetype i = lineStart;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i < text.size() && text[i] == u'[';
}

// Only LF starts a new line here, whereas LineContentEnd also stops at CR. A lone CR therefore
// ends a value, but what follows it is not looked at as a line of its own.
qsizetype NextLineStart(const QString& text, qsizetype from) {
    const qsizetype lf = text.indexOf(u'\n', from);
    return lf < 0 ? text.size() : lf + 1;
}

qsizetype LineContentEnd(const QString& text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && !IsLineBreak(text[i])) {
        ++i;
    }
    return i;
}

} // namespace

std::optional<QString> DecodeSettingsFile(const QByteArray& bytes) {
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xFE) {
        return std::nullopt;
    }
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 2; i < bytes.size(); i += 2) {
        // An odd trailing byte is the low half of a last unit whose high half is zero.
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        // The low byte comes first: 41 00 gives 0x0041, the letter A.
        const auto unit = static_cast<char16_t>(low | (high << 8));
        if (unit == u'\0') {
            break;
        }
        text.append(QChar(unit));
    }
    if (text.isEmpty()) {
        return std::nullopt; // nothing usable: an empty file, the mark alone, or NUL first
    }
    return text;
}

QByteArray EncodeSettingsFile(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    // One unit more than the text, for the mark: "ab" takes 6 bytes. The buffer starts
    // uninitialized, so the mark and the loop together must fill all of it.
    QByteArray bytes(2 * (text.size() + 1), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint16>(kByteOrderMark, out);
    for (qsizetype i = 0; i < text.size(); ++i) {
        qToLittleEndian<quint16>(text[i].unicode(), out + 2 * (i + 1));
    }
    return bytes;
}

std::optional<qsizetype> FindSectionBody(const QString& text, const QString& name) {
    const QString header = u'[' + name + u']';
    for (qsizetype at = text.indexOf(header); at >= 0; at = text.indexOf(header, at + 1)) {
        qsizetype lineStart = at;
        while (lineStart > 0 && IsBlank(text[lineStart - 1])) {
            --lineStart;
        }
        // The same characters inside a line, as in "key=[Logs]", are not a header; the search goes
        // on one character further.
        if (lineStart > 0 && text[lineStart - 1] != u'\n') {
            continue;
        }
        // Whatever follows the closing bracket on the header's line is ignored.
        qsizetype body = LineContentEnd(text, at + header.size());
        if (body < text.size() && text[body] == u'\r') {
            ++body;
        }
        if (body < text.size() && text[body] == u'\n') {
            ++body;
        }
        return body;
    }
    return std::nullopt;
}

qsizetype AppendSection(QString& text, const QString& name) {
    // The leading line end gives the header its own line even when the last line of the text has
    // none.
    text += QStringLiteral("\r\n[") + name + QStringLiteral("]\r\n");
    return text.size();
}

std::optional<ValueSpan> FindValue(const QString& text, qsizetype body, const QString& key) {
    for (qsizetype line = body; line < text.size(); line = NextLineStart(text, line)) {
        if (IsHeaderLine(text, line)) {
            break;
        }
        const qsizetype keyEnd = line + key.size();
        // The key must start the line and be followed directly by "=", so "Log" does not match
        // "LogFolder=x". The bounds test comes first because sliced() needs the whole range to
        // exist. The first match wins.
        if (keyEnd < text.size() && text[keyEnd] == u'=' &&
            QStringView(text).sliced(line, key.size()) == key) {
            const qsizetype start = keyEnd + 1;
            return ValueSpan{start, LineContentEnd(text, start) - start};
        }
    }
    return std::nullopt;
}

bool SetValue(QString& text, qsizetype body, const QString& key, const QString& value) {
    if (const auto found = FindValue(text, body, key)) {
        if (QStringView(text).sliced(found->start, found->length) == value) {
            return false;
        }
        text.replace(found->start, found->length, value);
        return true;
    }
    // A header on the last line without a line end: the new entry needs its own line.
    if (body > 0 && text[body - 1] != u'\n') {
        // After a header "[Logs]" that ends the text, body is 6: CR LF goes in there and the entry
        // follows at 8. When a CR is already present, only the LF is added.
        const QString lineEnd =
            text[body - 1] == u'\r' ? QStringLiteral("\n") : QStringLiteral("\r\n");
        text.insert(body, lineEnd);
        body += lineEnd.size();
    }
    text.insert(body, key + u'=' + value + QStringLiteral("\r\n"));
    return true;
}

bool IsValidSectionName(const QString& name) {
    return !name.isEmpty() && !HasLineBreakOrNul(name);
}

bool IsValidKey(const QString& key) {
    // A key that looks like a header would end its section when read back. A "=" would make the
    // key end too early, though values may contain one.
    return !key.isEmpty() && !key.contains(u'=') && !HasLineBreakOrNul(key) &&
           !IsHeaderLine(key, 0);
}

bool IsValidValue(const QString& value) {
    return !HasLineBreakOrNul(value);
}

} // namespace velmora::config
