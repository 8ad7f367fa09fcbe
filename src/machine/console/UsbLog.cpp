/*
 * Copies log pieces into a new file for each switching on, driven by a timer. Toggle flips the
 * switch, ends the old file through Close and starts the next through Open, which also starts the
 * timer; Tick then moves one piece at a time from reader_ to file_. A Close while the switch is on
 * counts as a lost link, and Resume then appends to the same file. Failures go into failure_ until
 * TakeFailure collects them, and idleWhy_ keeps the reason for the indicator.
 */
#include "machine/console/UsbLog.h"

#include "machine/LogFolder.h"

#include <QDir>
#include <utility>

namespace velmora::machine {
namespace {

// Switchings on within one second; more than this in one second is refused rather than looped.
constexpr int kNameAttempts = 100;

} // namespace

QString UsbLogFileName(const QDateTime& at, int attempt) {
    QString name = QStringLiteral("USBLog_") + at.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    if (attempt > 1) {
        name += QStringLiteral("_%1").arg(attempt);
    }
    return name + QStringLiteral(".txt");
}

// The folder is kept by reference, so it must outlive this object.
UsbLog::UsbLog(const LogFolder& folder, LogPieceReader reader, Clock clock)
    : folder_(folder), reader_(std::move(reader)), clock_(std::move(clock)) {}

UsbLog::~UsbLog() {
    Close();
}

void UsbLog::Toggle() {
    // Flipped before Close, which reads on_ to tell a switching off from a lost link.
    on_ = !on_;
    Close();
    // Forgets an earlier loss, so that Resume cannot go back to the old file.
    closedByLoss_ = false;
    if (on_) {
        Open();
    }
}

void UsbLog::Close() {
    // The tick writes to file_, so its thread must have ended before the file is closed below.
    timer_.Stop();
    timer_.Join();
    if (writing_) {
        writing_ = false;
        // Unbuffered: every piece is with the system already; closing ends the file.
        file_.close();
        if (on_) {
            closedByLoss_ = true;
            idleWhy_ = QStringLiteral("the link to the controller was lost and %1 was closed; "
                                      "writing goes on when the controller is back.")
                           .arg(QDir::toNativeSeparators(path_));
        }
    }
}

void UsbLog::Resume() {
    if (!on_ || !closedByLoss_ || writing_) {
        return;
    }
    // Cleared before the attempt: if opening fails, a later Resume does not try again, and a new
    // file needs the switch.
    closedByLoss_ = false;
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        idleWhy_ = QStringLiteral("%1 could not be opened again: %2")
                       .arg(QDir::toNativeSeparators(path_), file_.errorString());
        Failed(QStringLiteral("The USB log %1").arg(idleWhy_));
        return;
    }
    writing_ = true;
    timer_.Start(kLogPollPeriod, [this] { Tick(); });
}

void UsbLog::Open() {
    // Reset for each new file but not in Resume, so a file reports its first failed write only,
    // even across a lost link.
    writeFailureTold_.store(false);
    idleWhy_.clear();
    QString error;
    const std::optional<QString> folder = folder_.Prepare(error);
    if (!folder) {
        idleWhy_ = error;
        Failed(QStringLiteral("The USB log cannot be written: %1").arg(error));
        return;
    }
    // Read once, so that the attempts differ only in their suffix and not in their second.
    const QDateTime now = clock_();
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        path_ = QDir(*folder).filePath(UsbLogFileName(now, attempt));
        file_.setFileName(path_);
        // NewOnly makes the opening fail when the file exists, so an earlier log is not
        // overwritten.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            writing_ = true;
            timer_.Start(kLogPollPeriod, [this] { Tick(); });
            return;
        }
        if (!QFile::exists(path_)) {
            break; // not a name taken in this second: the folder refuses the file
        }
    }
    // Reached when the folder refuses the file or when all the names are taken; path_ then holds
    // the last name tried.
    idleWhy_ = QStringLiteral("%1 could not be created: %2")
                   .arg(QDir::toNativeSeparators(path_), file_.errorString());
    Failed(QStringLiteral("The USB log %1").arg(idleWhy_));
}

void UsbLog::Tick() {
    const std::optional<std::string> piece = reader_();
    if (!piece || piece->empty()) {
        return; // a failed or empty read writes nothing; the next tick tries again
    }
    const auto size = static_cast<qint64>(piece->size());
    // The exchange runs only after a failed write and gives the former value, so just the first
    // failure is reported. The timer goes on, and later pieces are still tried.
    if (file_.write(piece->data(), size) != size && !writeFailureTold_.exchange(true)) {
        Failed(QStringLiteral("The USB log %1 could not be written: %2")
                   .arg(QDir::toNativeSeparators(path_), file_.errorString()));
    }
}

UsbLogIndicator UsbLog::Indicator() const {
    if (!on_) {
        return {false, QStringLiteral("USB Log Disabled"),
                QStringLiteral("Double-click to copy the controller's log into a new file in the "
                               "log folder.")};
    }
    if (writing_) {
        return {true, QStringLiteral("USB Log Enabled"),
                QStringLiteral("Copying the controller's log into %1. Double-click to stop.")
                    .arg(QDir::toNativeSeparators(path_))};
    }
    // Switched on but writing nothing: the picture and the text say so.
    return {false, QStringLiteral("USB Log Enabled, not writing"),
            QStringLiteral("Nothing is written: %1 Double-click twice to start a new file.")
                .arg(idleWhy_)};
}

QString UsbLog::SwitchedText() const {
    return on_ ? QStringLiteral("USB log enabled: %1").arg(QDir::toNativeSeparators(path_))
               : QStringLiteral("USB log disabled.");
}

QString UsbLog::TakeFailure() {
    const std::lock_guard lock(failureMutex_);
    // Taking and emptying happen under one lock, so a failure reported meanwhile by the timer
    // thread is not lost.
    return std::exchange(failure_, {});
}

void UsbLog::Failed(const QString& text) {
    const std::lock_guard lock(failureMutex_);
    // A newer failure replaces one that nobody has taken yet.
    failure_ = text;
}

} // namespace velmora::machine
