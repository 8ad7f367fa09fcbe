#include "fileio/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::fileio {
namespace {

// What one read asks for: the memory in use follows what the file holds, never the limit.
constexpr qint64 kReadPiece = 64 * 1024;

bool Fail(QString* error, const QString& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

QString SystemReason(int number) {
    return QString::fromLocal8Bit(std::strerror(number));
}

#ifdef Q_OS_LINUX
// A suffix QSaveFile gives the name it links its file under before renaming it over the target:
// six random letters, here never all of one case (so "backup" or "BACKUP" is never taken for
// one; a leftover of that rare kind stays).
bool IsSaveFileSuffix(const QString& suffix) {
    bool lower = false;
    bool upper = false;
    for (const QChar c : suffix) {
        if (c.unicode() >= 'a' && c.unicode() <= 'z') {
            lower = true;
        } else if (c.unicode() >= 'A' && c.unicode() <= 'Z') {
            upper = true;
        } else {
            return false;
        }
    }
    return suffix.size() == 6 && lower && upper;
}

// On Linux QSaveFile puts its file in place in two steps: a link "<target>.<six letters>" to
// the file it wrote, then a rename of that link over the target. A process killed between the
// two leaves the link beside the target; the next write of the target removes such leftovers,
// when they are plain files of this user with no other link.
void RemoveSaveFileLeftovers(const QString& path) {
    const QFileInfo target(path);
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix) || !IsSaveFileSuffix(name.mid(prefix.size()))) {
            continue;
        }
        const QString leftover = folder.filePath(name);
        struct stat status {};
        if (::lstat(QFile::encodeName(leftover).constData(), &status) == 0 &&
            S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == ::geteuid()) {
            QFile::remove(leftover);
        }
    }
}
#endif

} // namespace

bool OpenRegularFile(QFile& file, const QString& path, QString* error) {
    // O_NONBLOCK lets a pipe without a writer open at once (it is refused below); the file's
    // kind is taken from the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, SystemReason(errno));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int number = errno;
        ::close(fd);
        return Fail(error, SystemReason(number));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Fail(error, QStringLiteral("not a regular file"));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int number = errno;
        ::close(fd);
        return Fail(error, SystemReason(number));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(error, file.errorString());
    }
    return true;
}

std::optional<QByteArray> ReadAtMost(QFile& file, qint64 maxBytes, QString* error) {
    // One byte more than allowed tells a file that is too large from one that just fits,
    // whatever size the file system reports (a rest it reports larger is refused unread).
    const bool reportedLarger = file.size() - file.pos() > maxBytes;
    QByteArray bytes;
    if (!reportedLarger) {
        const auto read = ReadWholeUnits(
            file, maxBytes + 1, 1, kReadPiece,
            [&bytes](QByteArrayView piece) {
                bytes.append(piece);
                return true;
            },
            error);
        if (!read) {
            return std::nullopt;
        }
    }
    if (reportedLarger || bytes.size() > maxBytes) {
        Fail(error, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, QString* error) {
    QFile file;
    if (!OpenRegularFile(file, path, error)) {
        return std::nullopt;
    }
    return ReadAtMost(file, maxBytes, error);
}

std::optional<UnitsRead> ReadWholeUnits(QFile& file, qint64 limit, qint64 unitBytes,
                                        qint64 pieceUnits,
                                        const std::function<bool(QByteArrayView piece)>& take,
                                        QString* error) {
    UnitsRead read;
    QByteArray piece(static_cast<qsizetype>(pieceUnits * unitBytes), Qt::Uninitialized);
    qint64 left = limit;
    qint64 held = 0; // bytes at the start of piece that do not make a whole unit yet
    while (left > 0) {
        const qint64 want = std::min(left, static_cast<qint64>(piece.size()) - held);
        const qint64 got = file.read(piece.data() + held, want);
        if (got < 0) {
            Fail(error, file.errorString());
            return std::nullopt;
        }
        if (got == 0) {
            break; // the file ended sooner (it was cut meanwhile)
        }
        left -= got;
        held += got;
        const qint64 whole = held / unitBytes;
        if (whole > 0) {
            read.units += whole;
            if (!take(QByteArrayView(piece.constData(), whole * unitBytes))) {
                read.stopped = true;
                return read;
            }
            held -= whole * unitBytes;
            std::memmove(piece.data(), piece.constData() + whole * unitBytes,
                         static_cast<std::size_t>(held));
        }
    }
    read.trailingBytes = held;
    return read;
}

bool IsSameFile(const QFile& open, const QString& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(open.handle(), &opened) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

WholeFileWriter::WholeFileWriter(const QString& path) : file_(path) {}

bool WholeFileWriter::Open() {
    return file_.open(QIODevice::WriteOnly) || Fail();
}

bool WholeFileWriter::Write(QByteArrayView bytes) {
    return (error_.isEmpty() && file_.write(bytes.data(), bytes.size()) == bytes.size()) || Fail();
}

bool WholeFileWriter::Commit() {
    // QSaveFile::commit() does not notice a failed final flush of its write buffer, so the
    // flush is made and checked here; a save file that is never committed is removed.
    if (error_.isEmpty() && file_.flush() && file_.commit()) {
#ifdef Q_OS_LINUX
        RemoveSaveFileLeftovers(file_.fileName());
#endif
        return true;
    }
    Fail();
    Cancel();
    return false;
}

void WholeFileWriter::Cancel() {
    // A cancelled save file removes its temporary file when it is committed.
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit();
    }
}

bool WholeFileWriter::Fail() {
    if (error_.isEmpty()) {
        error_ = file_.errorString();
    }
    return false;
}

bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* error) {
    WholeFileWriter file(path);
    if (!file.Open() || !file.Write(bytes) || !file.Commit()) {
        return Fail(error, file.Error());
    }
    return true;
}

} // namespace velmora::fileio
