#pragma once

// Files the tools read and write as a whole. Inputs are regular files read in bounded amounts
// (a device, a pipe or a sparse giant never reaches memory whole); outputs are written to a
// temporary file, flushed and checked, and only then put in place of the old file, so a full
// disk or a failing device leaves the old file as it was and says why.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <optional>

namespace velmora::fileio {

// Opens path for reading when it is a regular file (after following links). False, with the
// reason in error when given, otherwise.
bool OpenRegularFile(QFile& file, const QString& path, QString* error = nullptr);

// Reads up to maxBytes from an open file, from where it stands, in pieces of bounded size (the
// memory taken follows what the file holds, not maxBytes); nothing, with the reason, when the
// file holds more or a read fails.
std::optional<QByteArray> ReadAtMost(QFile& file, qint64 maxBytes, QString* error = nullptr);

// The whole content of the regular file at path, at most maxBytes long; nothing, with the reason
// in error when given, otherwise.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes,
                                          QString* error = nullptr);

// Replaces (or creates) the file at path with bytes in one step. False, with the system's
// reason in error when given ("No space left on device"), when any part of the write, the final
// flush or the replacement fails; the old file is then untouched. After a replacement, a
// complete "<path>.<six letters>" that an earlier write left when its process was killed half
// way through the replacement is removed (Linux).
bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace velmora::fileio
