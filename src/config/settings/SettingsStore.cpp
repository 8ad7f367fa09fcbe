#include "config/settings/SettingsStore.h"

#include "config/settings/SettingsText.h"
#include "fileio/WholeFile.h"

#include <QFile>

namespace velmora::config {

namespace {

const QString kBackupSuffix = QStringLiteral(".backup");
const QString kCorruptSuffix = QStringLiteral(".corrupt");
const QString kLockSuffix = QStringLiteral(".lock");

// A settings file holds a few lines; anything larger is not one and is not read whole.
constexpr qint64 kLargestFile = 1 << 20;

std::optional<QByteArray> ReadWhole(const QString& path) {
    return fileio::ReadRegularFile(path, kLargestFile);
}

} // namespace

SettingsStore::SettingsStore(QString path, bool keepBackup)
    : path_(std::move(path)), keepBackup_(keepBackup) {}

SettingsStore::~SettingsStore() {
    Save();
    text_.reset();
    lock_.reset();
}

bool SettingsStore::OpenSection(const QString& name, bool createIfMissing) {
    if (!IsValidSectionName(name) || !Load(createIfMissing)) {
        return false;
    }
    if (const auto body = FindSectionBody(*text_, name)) {
        sectionBody_ = body;
        return true;
    }
    if (!createIfMissing) {
        return false;
    }
    sectionBody_ = AppendSection(*text_, name);
    modified_ = true;
    return true;
}

std::optional<QString> SettingsStore::Value(const QString& key) const {
    if (!text_ || !sectionBody_ || !IsValidKey(key)) {
        return std::nullopt;
    }
    const auto found = FindValue(*text_, *sectionBody_, key);
    if (!found) {
        return std::nullopt;
    }
    return text_->mid(found->start, found->length);
}

bool SettingsStore::SetValue(const QString& key, const QString& value) {
    if (!text_ || !sectionBody_ || !IsValidKey(key) || !IsValidValue(value)) {
        return false;
    }
    if (config::SetValue(*text_, *sectionBody_, key, value)) {
        modified_ = true;
    }
    return true;
}

bool SettingsStore::Load(bool createIfMissing) {
    if (text_) {
        return true;
    }
    if (path_.isEmpty() || corrupt_) {
        return false;
    }
    if (!lock_) {
        lock_ = std::make_unique<QLockFile>(path_ + kLockSuffix);
        // Only a dead owner makes the lock stale: a store may be held for as long as its user
        // needs it without another process taking the file over.
        lock_->setStaleLockTime(0);
        if (!lock_->lock()) {
            lock_.reset();
            return false;
        }
    }
    const std::optional<QByteArray> bytes = ReadWhole(path_);
    if (!bytes) {
        if (!createIfMissing || QFile::exists(path_)) {
            return false;
        }
        text_ = QString(); // a new file
        return true;
    }
    if (auto text = DecodeSettingsFile(*bytes)) {
        text_ = std::move(text);
        return true;
    }
    corrupt_ = true;
    if (!keepBackup_) {
        return false;
    }
    // The recovered text replaces the unusable file even when nothing else changes.
    fileUnusable_ = true;
    modified_ = true;
    text_ = ReadBackup().value_or(QString());
    return true;
}

std::optional<QString> SettingsStore::ReadBackup() const {
    const QString backupPath = path_ + kBackupSuffix;
    const auto bytes = ReadWhole(backupPath);
    if (!bytes) {
        return std::nullopt;
    }
    auto text = DecodeSettingsFile(*bytes);
    if (!text) {
        QFile::remove(backupPath);
    }
    return text;
}

// The file about to be replaced is kept: as the backup when it was usable, or aside as
// ".corrupt" when it was not, so a good backup is never replaced by an unusable file.
void SettingsStore::KeepPreviousFile() const {
    if (!keepBackup_ || !QFile::exists(path_)) {
        return;
    }
    const QString kept = path_ + (fileUnusable_ ? kCorruptSuffix : kBackupSuffix);
    QFile::remove(kept);
    QFile::copy(path_, kept);
}

bool SettingsStore::Save(QString* error) {
    if (!text_ || !modified_) {
        return true;
    }
    KeepPreviousFile();
    if (!fileio::WriteWholeFile(path_, EncodeSettingsFile(*text_), error)) {
        return false;
    }
    modified_ = false;
    fileUnusable_ = false;
    return true;
}

} // namespace velmora::config
