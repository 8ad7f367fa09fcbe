#include "fileio/WholeFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace velmora::fileio {
namespace {

bool Fail(QString* error, const QString& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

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
    // whatever size the file system reports.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        Fail(error, file.errorString());
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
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
    return true;
}

} // namespace velmora::fileio
