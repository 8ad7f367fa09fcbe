// libFuzzer target: the files the tool reads back after writing them, as a user may hand them
// over damaged, cut short or made up: a zoom log (read whole and a piece at a time), a trigger
// recording (converted to its text file) and the cycle counter file. Every reading must end,
// without a crash, with whole units only.
//
// Input: byte 0 chooses the reader; the rest is the file's content.
#include "machine/LogFolder.h"
#include "machine/testing/CycleFiles.h"
#include "machine/triggers/TriggerLogConversion.h"
#include "machine/zoomlog/ZoomLogReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

using namespace velmora;

constexpr qint64 kFrameBytes = 96;
constexpr qint64 kTriggerBytes = 48;

bool WriteFile(const QString& path, const char* data, qsizetype size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
}

void ReadZoomLogBothWays(const QString& path, qint64 size) {
    const machine::ZoomLogReading whole = machine::ReadZoomLog(path);
    const auto samples = static_cast<qint64>(machine::ZoomLogSamples(size));
    if (whole.outcome == machine::ZoomLogReading::Outcome::Done &&
        static_cast<qint64>(whole.data.Count()) != samples) {
        std::abort(); // only the whole frames, all of them
    }
    QFile file;
    if (!fileio::OpenRegularFile(file, path)) {
        return;
    }
    qint64 pieces = 0;
    const auto read =
        machine::ReadZoomLogPieces(file, size, [&](const machine::ZoomLogData& piece) {
            pieces += static_cast<qint64>(piece.Count());
            return true;
        });
    if (read && (pieces != samples || read->units != size / kFrameBytes)) {
        std::abort();
    }
}

void ConvertTriggerRecording(const QString& path, qint64 size) {
    QString error;
    const auto done = machine::ConvertTriggerLog(path, 0x1, 0x2, error);
    if (done && (static_cast<qint64>(done->records) != size / kTriggerBytes ||
                 static_cast<qint64>(done->trailingBytes) != size % kTriggerBytes)) {
        std::abort();
    }
}

void ReadCounterFile(const QString& folder) {
    machine::LogFolder logs;
    if (!logs.SetPath(folder)) {
        return;
    }
    machine::CycleFiles files(logs);
    static_cast<void>(files.ReadCounters());
    static_cast<void>(files.TakeFailure());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        return 0;
    }
    const char* content = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    switch (data[0] % 3) {
    case 0: {
        const QString path = dir.filePath(QStringLiteral("zoom.dat"));
        if (WriteFile(path, content, length)) {
            ReadZoomLogBothWays(path, length);
        }
        break;
    }
    case 1: {
        const QString path = dir.filePath(QStringLiteral("run.dat"));
        if (WriteFile(path, content, length)) {
            ConvertTriggerRecording(path, length);
        }
        break;
    }
    default:
        if (WriteFile(dir.filePath(machine::kCycleCountFileName), content, length)) {
            ReadCounterFile(dir.path());
        }
        break;
    }
    return 0;
}
