#include "config/settings/Configuration.h"

#include "config/settings/SettingsText.h"

#include <QFile>
#include <QSaveFile>

namespace velmora::config {

namespace {

const QString kBackupSuffix = QStringLiteral(".backup");
const QString kCorruptSuffix = QStringLiteral(".corrupt");
const QString kLockSuffix = QStringLiteral(".lock");

std::optional<QByteArray> ReadWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

Configuration::Configuration(QString path, bool keepBackup)
    : path_(std::move(path)), keepBackup_(keepBackup) {}

Configuration::~Configuration() {
    save();
}

bool Configuration::openSection(const QString& name, bool createIfMissing) {
    if (!IsValidSectionName(name) || !load(createIfMissing)) {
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

std::optional<QString> Configuration::value(const QString& key) const {
    if (!text_ || !sectionBody_ || !IsValidKey(key)) {
        return std::nullopt;
    }
    const auto found = FindValue(*text_, *sectionBody_, key);
    if (!found) {
        return std::nullopt;
    }
    return text_->mid(found->start, found->length);
}

bool Configuration::setValue(const QString& key, const QString& value) {
    if (!text_ || !sectionBody_ || !IsValidKey(key) || !IsValidValue(value)) {
        return false;
    }
    if (SetValue(*text_, *sectionBody_, key, value)) {
        modified_ = true;
    }
    return true;
}

bool Configuration::load(bool createIfMissing) {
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
    std::optional<QByteArray> bytes = ReadWhole(path_);
    if (!bytes) {
        if (!createIfMissing || QFile::exists(path_)) {
            return false;
        }
        bytes = QByteArray();
    }
    if (auto text = DecodeSettingsFile(*bytes)) {
        text_ = std::move(text);
        return true;
    }
    corrupt_ = true;
    if (!keepBackup_) {
        return false;
    }
    text_ = readBackup().value_or(QString());
    return true;
}

std::optional<QString> Configuration::readBackup() const {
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

void Configuration::save() {
    if (text_ && (modified_ || (corrupt_ && keepBackup_))) {
        QSaveFile out(path_);
        if (out.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = EncodeSettingsFile(*text_);
            if (out.write(bytes) == bytes.size()) {
                if (keepBackup_ && QFile::exists(path_)) {
                    const QString kept = path_ + (corrupt_ ? kCorruptSuffix : kBackupSuffix);
                    QFile::remove(kept);
                    QFile::copy(path_, kept);
                }
                out.commit();
            }
        }
    }
    text_.reset();
    lock_.reset();
}

} // namespace velmora::config
