/*
 * Builds the name and the bytes for a saved console text; writing the file is left to the caller.
 */
#include "machine/console/ConsoleRules.h"

namespace velmora::machine {

QString ConsoleSaveName(const QDateTime& at) {
    return QStringLiteral("console_") + at.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss")) +
           QStringLiteral(".txt");
}

QByteArray ConsoleSaveBytes(const QString& shownText) {
    QByteArray bytes = shownText.toUtf8();
    // Empty text stays empty, and an existing final line break is not doubled.
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        bytes += '\n';
    }
    return bytes;
}

} // namespace velmora::machine
