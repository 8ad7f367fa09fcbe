#include "machine/testing/CycleFiles.h"

#include "fileio/WholeFile.h"
#include "machine/LogFolder.h"
#include "machine/testing/NumberFields.h"
#include "xml/NumberText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velmora::machine {
namespace {

// Three short lines; anything longer is not a counter file.
constexpr qint64 kCounterFileLimit = 4096;
constexpr int kCountWidth = 6;
constexpr int kTargetDecimals = 7;
constexpr int kLimitDecimals = 2;

QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString Triple(const std::array<float, 3>& values, int decimals) {
    return FormatFixed(values[0], decimals) + QLatin1Char(' ') + FormatFixed(values[1], decimals) +
           QLatin1Char(' ') + FormatFixed(values[2], decimals);
}

QString Target(const std::array<double, 3>& target) {
    return QLatin1Char('(') + FormatFixed(target[0], kTargetDecimals) + QStringLiteral(", ") +
           FormatFixed(target[1], kTargetDecimals) + QStringLiteral(", ") +
           FormatFixed(target[2], kTargetDecimals) + QLatin1Char(')');
}

QString LogEntry(const QDateTime& at, const CycleCounters& counts, const MoveSettings& s) {
    const QTime time = at.time();
    const QString tab = QStringLiteral("\t");
    QString entry = TwoDigits(time.hour()) + QLatin1Char(':') + TwoDigits(time.minute()) +
                    QLatin1Char(':') + TwoDigits(time.second()) + tab;
    for (std::size_t axis = 0; axis < counts.size(); ++axis) {
        entry += QStringLiteral("%1").arg(counts[axis], kCountWidth, 10, QLatin1Char(' '));
        entry += axis + 1 < counts.size() ? QStringLiteral(", ") : tab;
    }
    entry += Target(s.position[kPosition1]) + tab + Target(s.position[kPosition2]) + tab;
    entry += Triple(s.velocity, kLimitDecimals) + tab;
    entry += Triple(s.acceleration, kLimitDecimals) + tab;
    entry += Triple(s.jerk, kLimitDecimals) + tab;
    // One line per entry: without the line break a day's log is a single unreadable line.
    entry += QLatin1Char('\n');
    return entry;
}

} // namespace

QString CycleLogFileName(const QDateTime& at) {
    const QDate date = at.date();
    return QStringLiteral("alternating_log_%1_%2_%3.txt")
        .arg(QString::number(date.year()), TwoDigits(date.month()), TwoDigits(date.day()));
}

CycleFiles::CycleFiles(const LogFolder& folder, Clock clock)
    : folder_(folder), clock_(std::move(clock)) {}

CycleCounters CycleFiles::ReadCounters() {
    const QString path = QDir(folder_.Path()).filePath(kCycleCountFileName);
    const std::optional<QByteArray> bytes = fileio::ReadRegularFile(path, kCounterFileLimit);
    CycleCounters counts{};
    if (!bytes) {
        WriteCounters(counts);
        return counts;
    }
    // Read as "%d" three times: blanks and line breaks between the numbers are all alike, and
    // the first text that is not a number ends the reading.
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    const QStringList words = QString::fromLatin1(*bytes).split(kBlanks, Qt::SkipEmptyParts);
    std::size_t read = 0;
    for (; read < counts.size() && read < std::size_t(words.size()); ++read) {
        // A count above 2^31 - 1 is written negative by "%d"; it reads back modulo 2^32.
        const std::optional<std::uint32_t> count = xmlc::ParseU32(words[qsizetype(read)]);
        if (!count) {
            break;
        }
        counts[read] = *count;
    }
    if (read < counts.size() && !damagedTold_) {
        // The file stays as it is until the next count is written; the user hears of it now,
        // once, not when the counts are found back at zero.
        damagedTold_ = true;
        pending_.append(QStringLiteral("The cycle counter file %1 does not hold three counts "
                                       "(%2 read); the others count from 0.")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(read));
    }
    return counts;
}

bool CycleFiles::WriteCounters(const CycleCounters& counts) {
    QString error;
    const std::optional<QString> folder = folder_.Prepare(error);
    if (!folder) {
        Failed(File::Counters, error);
        return false;
    }
    QByteArray text;
    for (const std::uint32_t count : counts) {
        text += QByteArray::number(static_cast<std::int32_t>(count)) + '\n';
    }
    const QString path = QDir(*folder).filePath(kCycleCountFileName);
    if (!fileio::WriteWholeFile(path, text, &error)) {
        Failed(File::Counters, QStringLiteral("The cycle counter file %1 could not be written: %2")
                                   .arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    Written(File::Counters);
    return true;
}

bool CycleFiles::AppendLog(const CycleCounters& counts, const MoveSettings& settings) {
    QString error;
    const std::optional<QString> folder = folder_.Prepare(error);
    if (!folder) {
        Failed(File::Log, error);
        return false;
    }
    const QDateTime now = clock_();
    const QString path = QDir(*folder).filePath(CycleLogFileName(now));
    const QByteArray entry = LogEntry(now, counts, settings).toLatin1();
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                         file.write(entry) == entry.size() && file.flush();
    if (!written) {
        Failed(File::Log, QStringLiteral("The cycle log %1 could not be written: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    Written(File::Log);
    return true;
}

QString CycleFiles::TakeFailure() {
    const QString text = pending_.join(QLatin1Char(' '));
    pending_.clear();
    return text;
}

void CycleFiles::Failed(File file, const QString& text) {
    bool& reported = reported_[static_cast<std::size_t>(file)];
    if (!reported) {
        reported = true;
        // Both files fail alike when the folder cannot be made; that is one thing to tell.
        if (!pending_.contains(text)) {
            pending_.append(text);
        }
    }
}

void CycleFiles::Written(File file) {
    reported_[static_cast<std::size_t>(file)] = false;
    if (file == File::Counters) {
        damagedTold_ = false; // the file holds three counts again
    }
}

} // namespace velmora::machine
