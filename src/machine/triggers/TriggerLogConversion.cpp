/*
 * Turns a file of fixed-size binary records into tab-separated text beside it. ConvertTriggerLog
 * makes its refusals in order, unreadable source, same file, existing text, before the writer is
 * opened. Records then flow piece by piece from ReadWholeUnits through DecodeTriggerRecord and
 * TriggerLogLine into the WholeFileWriter, and a result comes back only after Commit succeeds.
 */
#include "machine/triggers/TriggerLogConversion.h"

#include "fileio/WholeFile.h"
#include "machine/testing/TriggerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::machine {
namespace {
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr qint64 kRecordSize = records::TriggerRecord::kSize;
// Records read at once.
constexpr qint64 kChunkRecords = 4096;

QString TextPathFor(const QString& dataPath) {
    const QFileInfo info(dataPath);
    // completeBaseName drops only the last extension: "run.01.dat" becomes "run.01.txt". A
    // recording named "run.txt" maps to itself, which the same-file check in ConvertTriggerLog
    // refuses.
    return QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".txt"));
}
} // namespace

// The time is split by division and remainder: 2'500'000'123 ns gives 2 and 500000123. The
// nanoseconds are not padded, so 1'000'000'005 ns gives 1 and 5, and the two columns cannot be
// joined as a decimal fraction.
QString TriggerLogLine(const records::TriggerRecord& r, std::uint16_t channel1Input,
                       std::uint16_t channel2Input) {
    // The source text is joined outside the arg() chain, so a percent sign in it would not be
    // taken for a placeholder.
    return TriggerSourceText(r.sourceMask, channel1Input, channel2Input) +
           QStringLiteral("\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t\r\n")
               .arg(r.position[0])
               .arg(r.position[1])
               .arg(r.position[2])
               .arg(r.encoder[0])
               .arg(r.encoder[1])
               .arg(r.encoder[2])
               .arg(r.time / kNanosecondsPerSecond)
               .arg(r.time % kNanosecondsPerSecond);
}

std::optional<TriggerLogConversion> ConvertTriggerLog(const QString& dataPath,
                                                      std::uint16_t channel1Input,
                                                      std::uint16_t channel2Input, QString& error,
                                                      ConversionControl* control) {
    // Stands in when the caller passes no control: an existing text file is replaced, nobody is
    // asked to go on, and the failure code is lost with this local.
    ConversionControl defaults;
    ConversionControl& c = control != nullptr ? *control : defaults;
    const auto fail = [&](ConversionFailure failure, const QString& why) {
        c.failure = failure;
        error = why;
        return std::nullopt;
    };
    const QString dataName = QDir::toNativeSeparators(dataPath);
    QFile data;
    QString reason;
    if (!fileio::OpenRegularFile(data, dataPath, &reason)) {
        return fail(
            ConversionFailure::Unreadable,
            QStringLiteral("The trigger data file %1 cannot be read: %2").arg(dataName, reason));
    }
    TriggerLogConversion done;
    done.textPath = TextPathFor(dataPath);
    const QString textName = QDir::toNativeSeparators(done.textPath);
    // Comes before the check for an existing text, so a recording named "run.txt" is reported as
    // SameFile and not as TextExists. It applies even when replaceExisting is on.
    if (fileio::IsSameFile(data, done.textPath)) {
        return fail(ConversionFailure::SameFile,
                    QStringLiteral("The text file %1 would replace the trigger data file %2 "
                                   "itself: rename the data file first.")
                        .arg(textName, dataName));
    }
    const QFileInfo textInfo(done.textPath);
    // exists() follows a link and is false when its target is gone, so isSymLink() is needed to
    // notice a broken link.
    if (!c.replaceExisting && (textInfo.exists() || textInfo.isSymLink())) {
        return fail(ConversionFailure::TextExists,
                    QStringLiteral("The text file %1 exists already.").arg(textName));
    }
    fileio::WholeFileWriter text(done.textPath);
    // Asks the writer for its error at the moment of the call, so one lambda serves a failed open,
    // write and commit.
    const auto unwritable = [&] {
        return fail(
            ConversionFailure::Unwritable,
            QStringLiteral("The text file %1 cannot be written: %2").arg(textName, text.Error()));
    };
    if (!text.Open() || !text.Write(kTriggerLogHeader)) {
        return unwritable();
    }
    const qint64 total = data.size();
    qint64 readSoFar = 0;
    const auto read = fileio::ReadWholeUnits(
        data, total, kRecordSize, kChunkRecords,
        [&](QByteArrayView piece) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
            QByteArray lines;
            // Relies on the piece holding whole records: each turn decodes a full record's span,
            // and a partial one at the end would be read past the piece.
            for (qsizetype at = 0; at < piece.size(); at += kRecordSize) {
                const records::TriggerRecord r = records::DecodeTriggerRecord(
                    std::span<const std::uint8_t, records::TriggerRecord::kSize>(bytes + at,
                                                                                 kRecordSize));
                lines += TriggerLogLine(r, channel1Input, channel2Input).toLatin1();
            }
            readSoFar += piece.size();
            // False has two causes here, a failed write or a stop asked for by keepGoing. After a
            // failed write keepGoing is not asked.
            return text.Write(lines) && (!c.keepGoing || c.keepGoing(readSoFar, total));
        },
        &reason);
    if (!read) {
        text.Cancel();
        return fail(
            ConversionFailure::Unreadable,
            QStringLiteral("The trigger data file %1 cannot be read: %2").arg(dataName, reason));
    }
    if (read->stopped) {
        text.Cancel();
        // Tells the two causes of a stop apart: a writer error means the write failed, none means
        // keepGoing said stop. This needs the error to outlast Cancel.
        if (!text.Error().isEmpty()) {
            return unwritable();
        }
        return fail(
            ConversionFailure::Stopped,
            QStringLiteral("The conversion was stopped: %1 was not written.").arg(textName));
    }
    if (!text.Commit()) {
        return unwritable();
    }
    // With 48-byte records, a recording of 100 bytes gives 2 records and 4 trailing bytes.
    done.records = static_cast<std::uint64_t>(read->units);
    done.trailingBytes = static_cast<std::uint64_t>(read->trailingBytes);
    return done;
}

QString ConversionDoneText(const TriggerLogConversion& done) {
    QString text = QString::fromLatin1(kConversionDone);
    if (done.trailingBytes > 0) {
        text += QStringLiteral("\nThe last %1 bytes of the data file are not a whole trigger "
                               "record and were skipped.")
                    .arg(done.trailingBytes);
    }
    return text;
}

} // namespace velmora::machine
