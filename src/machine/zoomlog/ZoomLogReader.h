#pragma once

// Reading a zoom log (.dat: 96-byte telemetry frames back to back) into the eight signals of the
// reconstruction. The file (a regular file only; a device, pipe or folder cannot be opened) is
// read in bounded pieces: whole into the signal arrays, which are sized once from the file's
// length, so a reading holds nothing but the arrays it returns; or a piece at a time, for a
// reader that needs no more than one piece at once. Only whole frames count: a short piece at
// the end is ignored.

#include "fileio/WholeFile.h"
#include "machine/zoomlog/ZoomLogData.h"

#include <QFile>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::machine {

// The texts shown when a log cannot be read back.
inline const QString kCannotOpenZoomLog = QStringLiteral("Cannot open logging data!\n");
inline const QString kEmptyZoomLog = QStringLiteral("Cannot open 0 length logging data!\n");

// The length of the log at path; nothing, with kCannotOpenZoomLog or kEmptyZoomLog in error, when
// it cannot be opened (also when it is no regular file) or is empty.
std::optional<std::int64_t> ZoomLogLength(const QString& path, QString& error);

// The samples per signal of the whole frames in a log of length bytes: what a reading of it gives.
std::size_t ZoomLogSamples(std::int64_t length);

struct ZoomLogProgress {
    std::atomic<std::int64_t> bytesRead{0};
    std::atomic<bool> cancel{false}; // set by any thread; the reading ends at its next chunk
};

struct ZoomLogReading {
    enum class Outcome : std::uint8_t { Done, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    ZoomLogData data;
    QString error; // Failed: the reason
};

// Reads the log at path: its whole frames within its first upTo bytes when given (a log still
// being written is read as long as it was when its length was taken), else within its length now.
// progress, when given, is updated after every chunk and asked whether to stop; a cancelled
// reading returns no data.
ZoomLogReading ReadZoomLog(const QString& path, ZoomLogProgress* progress = nullptr,
                           std::optional<std::int64_t> upTo = std::nullopt);

// Reads the whole frames within the first length bytes of an open log (from where it stands) a
// piece of about 64 KiB at a time, and hands each piece's samples to take, which returns false
// to stop. Nothing, with the reason in error when given, when a read fails.
std::optional<fileio::UnitsRead>
ReadZoomLogPieces(QFile& file, std::int64_t length,
                  const std::function<bool(const ZoomLogData& piece)>& take,
                  QString* error = nullptr);

} // namespace velmora::machine
