#pragma once

// What the diagnostics console window keeps and how it saves it. The window holds at most
// kConsoleScrollbackLines lines of at most kConsoleMaxLineLength characters (a longer line is
// broken), so a console left open for a day keeps a flat amount of memory; the oldest lines go
// first.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace velmora::machine {

inline constexpr int kConsoleScrollbackLines = 5000;
inline constexpr qsizetype kConsoleMaxLineLength = 1000;

// The name Save offers: "console_<yyyy>_<mm>_<dd>_<hh>_<mm>_<ss>.txt" for the local time at.
QString ConsoleSaveName(const QDateTime& at);

// The file Save writes: the text the console shows, UTF-8, ending with a line break.
QByteArray ConsoleSaveBytes(const QString& shownText);

} // namespace velmora::machine
