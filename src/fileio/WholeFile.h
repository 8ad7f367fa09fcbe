#pragma once

// Files the tools read and write as a whole. Inputs are regular files read in bounded amounts
// (a device, a pipe or a sparse giant never reaches memory whole, and opening a pipe never
// waits for a writer); outputs are written to a temporary file, flushed and checked, and only
// then put in place of the old file, so a full disk or a failing device leaves the old file as
// it was and says why.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <optional>

namespace velmora::fileio {

// Opens path for reading when it is a regular file (after following links). False, with the
// reason in error when given ("not a regular file" for a device, a pipe or a folder),
// otherwise. Never blocks: a pipe without a writer is refused at once.
bool OpenRegularFile(QFile& file, const QString& path, QString* error = nullptr);

// Reads up to maxBytes from an open file, from where it stands, in pieces of bounded size (the
// memory taken follows what the file holds, not maxBytes); nothing, with the reason, when the
// file holds more or a read fails.
std::optional<QByteArray> ReadAtMost(QFile& file, qint64 maxBytes, QString* error = nullptr);

// The whole content of the regular file at path, at most maxBytes long; nothing, with the reason
// in error when given, otherwise.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes,
                                          QString* error = nullptr);

struct UnitsRead {
    qint64 units = 0;         // whole units handed over
    qint64 trailingBytes = 0; // read after the last whole unit, not handed over
    bool stopped = false;     // take asked to stop
};

// Reads an open file from where it stands up to limit bytes (less when it ends sooner) in pieces
// of at most pieceUnits whole units of unitBytes each, and hands each piece to take, which
// returns false to stop. Holds one piece at a time, whatever the file's size. Nothing, with the
// reason in error when given, when a read fails.
std::optional<UnitsRead> ReadWholeUnits(QFile& file, qint64 limit, qint64 unitBytes,
                                        qint64 pieceUnits,
                                        const std::function<bool(QByteArrayView piece)>& take,
                                        QString* error = nullptr);

// True when path names the same file as the open file (also through links); false when it
// names another file or nothing.
bool IsSameFile(const QFile& open, const QString& path);

// A file written in pieces and put in place whole: the pieces go to a temporary file beside
// path, every write and the final flush are checked, and Commit() replaces (or creates) the
// file at path only when all of them went through. A writer that is dropped or cancelled
// before its commit removes its temporary file and leaves the file at path as it was. A link
// at path keeps pointing where it did: its target is replaced.
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);

    // False, with the system's reason in Error(), when the temporary file cannot be made.
    bool Open();
    // False, with the reason in Error(), once any write has failed ("No space left on device").
    bool Write(QByteArrayView bytes);
    // Flushes, checks and puts the file in place; false, with the reason, when any step (or an
    // earlier write) failed.
    bool Commit();
    // Removes the temporary file; the file at path stays as it was.
    void Cancel();

    QString Error() const { return error_; }

private:
    bool Fail();

    QSaveFile file_;
    QString error_;
};

// Replaces (or creates) the file at path with bytes in one step. False, with the system's
// reason in error when given ("No space left on device"), when any part of the write, the final
// flush or the replacement fails; the old file is then untouched. After a replacement, a
// complete "<path>.<six letters>" that an earlier write left when its process was killed half
// way through the replacement is removed (Linux).
bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

} // namespace velmora::fileio
