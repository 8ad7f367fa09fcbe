#include "machine/triggers/TriggerLogConversion.h"

#include "machine/testing/TriggerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora::machine {
namespace {
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr qint64 kRecordSize = records::TriggerRecord::kSize;
// Records read at once.
constexpr qint64 kChunkRecords = 4096;

QString TextPathFor(const QString& dataPath) {
    const QFileInfo info(dataPath);
    return QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".txt"));
}
} // namespace

QString TriggerLogLine(const records::TriggerRecord& r, std::uint16_t channel1Input,
                       std::uint16_t channel2Input) {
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
                                                      std::uint16_t channel2Input, QString& error) {
    QFile data(dataPath);
    if (!data.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The trigger data file %1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(dataPath), data.errorString());
        return std::nullopt;
    }
    TriggerLogConversion done;
    done.textPath = TextPathFor(dataPath);
    QSaveFile text(done.textPath);
    if (!text.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("The text file %1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(done.textPath), text.errorString());
        return std::nullopt;
    }
    text.write(kTriggerLogHeader);
    QByteArray pending; // bytes read that do not make a whole record yet
    while (true) {
        const QByteArray chunk = data.read(kChunkRecords * kRecordSize);
        if (chunk.isEmpty()) {
            break;
        }
        pending += chunk;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pending.constData());
        qsizetype at = 0;
        QByteArray lines;
        for (; at + kRecordSize <= pending.size(); at += kRecordSize) {
            const records::TriggerRecord r = records::DecodeTriggerRecord(
                std::span<const std::uint8_t, records::TriggerRecord::kSize>(bytes + at,
                                                                             kRecordSize));
            lines += TriggerLogLine(r, channel1Input, channel2Input).toLatin1();
            ++done.records;
        }
        text.write(lines);
        pending.remove(0, at);
    }
    done.trailingBytes = static_cast<std::uint64_t>(pending.size());
    if (data.error() != QFileDevice::NoError) {
        error = QStringLiteral("The trigger data file %1 cannot be read: %2")
                    .arg(QDir::toNativeSeparators(dataPath), data.errorString());
        text.cancelWriting();
        return std::nullopt;
    }
    if (!text.commit()) {
        error = QStringLiteral("The text file %1 cannot be written: %2")
                    .arg(QDir::toNativeSeparators(done.textPath), text.errorString());
        return std::nullopt;
    }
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
