#include "machine/triggers/TriggerRecorder.h"

#include <QDir>
#include <algorithm>

namespace velmora::machine {
namespace {
// More recordings than this within one second means something else is wrong.
constexpr int kMaxCopies = 1000;
} // namespace

QString TriggerFileName(const QDateTime& time, int copy) {
    const QString stamp = time.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    const QString suffix = copy > 1 ? QStringLiteral("_%1").arg(copy) : QString();
    return QStringLiteral("TimeStamp_") + stamp + suffix + QStringLiteral(".dat");
}

TriggerRecorder::ReadRecords ReadTriggerRecordsFrom(link::LinkContext& link) {
    return [&link](std::uint32_t& count, TriggerRecorder::RecordBlock& records) {
        return link::CMD_READ_TRIGGER_RECORDS(link, count, records);
    };
}

TriggerRecorder::TriggerRecorder(ReadRecords read, FailureReport failed)
    : read_(std::move(read)), failed_(std::move(failed)) {}

TriggerRecorder::~TriggerRecorder() {
    Stop();
}

std::optional<QString> TriggerRecorder::Start(const QString& folder, const QDateTime& now,
                                              QString& error) {
    Stop();
    const QDir dir(folder);
    // NewOnly creates the file or fails when it exists: a recording of the same second as an
    // earlier one takes the next free copy number and never writes into the earlier file.
    for (int copy = 1; copy <= kMaxCopies; ++copy) {
        file_.setFileName(dir.filePath(TriggerFileName(now, copy)));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            break;
        }
        if (!file_.exists()) {
            error = QStringLiteral("The trigger data file %1 cannot be created: %2")
                        .arg(QDir::toNativeSeparators(file_.fileName()), file_.errorString());
            return std::nullopt;
        }
    }
    if (!file_.isOpen()) {
        error = QStringLiteral("No new trigger data file can be made in %1.")
                    .arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    Run();
    return path_;
}

bool TriggerRecorder::StartFile(const QString& path, QString& error) {
    Stop();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        error = file_.exists() ? QStringLiteral("%1 exists already: give a new file name.")
                                     .arg(QDir::toNativeSeparators(path))
                               : QStringLiteral("The trigger data file %1 cannot be created: %2")
                                     .arg(QDir::toNativeSeparators(path), file_.errorString());
        return false;
    }
    Run();
    return true;
}

void TriggerRecorder::Run() {
    path_ = file_.fileName();
    written_.store(0);
    writeFailed_.store(false);
    recording_.store(true);
    timer_.Start(
        kPeriod, [this] { Tick(); }, TimerPriority::RealTime);
}

void TriggerRecorder::Stop() {
    timer_.Stop();
    timer_.Join();
    if (file_.isOpen()) {
        file_.flush();
        file_.close();
    }
    recording_.store(false);
}

void TriggerRecorder::Tick() {
    if (writeFailed_.load()) {
        return;
    }
    std::uint32_t count = 0;
    if (!read_(count, block_) || count == 0) {
        return; // the next tick tries again
    }
    count = std::min<std::uint32_t>(count, link::kMaxTriggerRecords);
    const auto bytes = static_cast<qint64>(count * link::kTriggerRecordSize);
    const auto* data = reinterpret_cast<const char*>(block_.data());
    if (file_.write(data, bytes) == bytes) {
        written_.fetch_add(count);
        return;
    }
    // The reason first: resizing the file clears it ("Unknown error" afterwards).
    const QString reason = file_.errorString();
    // A short write would leave part of a record: cut the file back to the whole records.
    file_.resize(static_cast<qint64>(written_.load() * link::kTriggerRecordSize));
    writeFailed_.store(true);
    if (failed_) {
        failed_(QStringLiteral("The trigger data file %1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(file_.fileName()), reason));
    }
}

} // namespace velmora::machine
