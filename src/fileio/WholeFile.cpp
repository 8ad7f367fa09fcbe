#include "fileio/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <unistd.h>
#endif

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
    const QFileInfo info(path);
    if (!info.exists()) {
        return Fail(error, QStringLiteral("No such file or directory"));
    }
    if (!info.isFile()) {
        return Fail(error, QStringLiteral("not a regular file"));
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Fail(error, file.errorString());
    }
    return true;
}

std::optional<QByteArray> ReadAtMost(QFile& file, qint64 maxBytes, QString* error) {
    // One byte more than allowed tells a file that is too large from one that just fits,
    // whatever size the file system reports (a rest it reports larger is refused unread).
    const bool reportedLarger = file.size() - file.pos() > maxBytes;
    const qint64 wanted = maxBytes + 1;
    QByteArray bytes;
    while (!reportedLarger && bytes.size() < wanted) {
        const qsizetype before = bytes.size();
        const qint64 piece = std::min(kReadPiece, wanted - before);
        bytes.resize(before + static_cast<qsizetype>(piece));
        const qint64 got = file.read(bytes.data() + before, piece);
        bytes.resize(before + static_cast<qsizetype>(std::max<qint64>(got, 0)));
        if (got < 0) {
            Fail(error, file.errorString());
            return std::nullopt;
        }
        if (got == 0) {
            break;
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

bool WriteWholeFile(const QString& path, QByteArrayView bytes, QString* error) {
    QSaveFile file(path);
    // QSaveFile::commit() does not notice a failed final flush of its write buffer, so the
    // flush is made and checked here; a save file that is never committed is removed.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() || !file.commit()) {
        return Fail(error, file.errorString());
    }
#ifdef Q_OS_LINUX
    RemoveSaveFileLeftovers(path);
#endif
    return true;
}

} // namespace velmora::fileio
