/*
 * Decides where log files go and creates that folder on demand. A stored or newly chosen path
 * first passes UsableFolder; an empty result stands for the default folder, which Path works out
 * at each call. SetPath writes the settings file before it changes chosen_, and the mutex guards
 * chosen_ alone.
 */
#include "machine/LogFolder.h"

#include "config/settings/ToolSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace velmora::machine {
namespace {

// A kept value that is not a full path would put logs wherever the tool was started from.
QString UsableFolder(const QString& folder) {
    // Cleaning also resolves dots: "/var/logs/../data" becomes "/var/data", while "logs" stays
    // relative and is turned into an empty string.
    const QString clean = QDir::cleanPath(folder.trimmed());
    return !folder.trimmed().isEmpty() && QDir::isAbsolutePath(clean) ? clean : QString();
}

} // namespace

QString DefaultLogFolder() {
    // An empty base must stay empty; adding the suffix would give "/Velmora/logs" at the root of
    // the file system.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Velmora/logs");
}

LogFolder::LogFolder(QString settingsPath) : settingsPath_(std::move(settingsPath)) {
    if (!settingsPath_.isEmpty()) {
        chosen_ = UsableFolder(config::StoredLogFolder(settingsPath_).value_or(QString()));
    }
}

QString LogFolder::Path() const {
    const std::lock_guard lock(mutex_);
    return chosen_.isEmpty() ? DefaultLogFolder() : chosen_;
}

bool LogFolder::SetPath(const QString& folder, QString* error) {
    const QString usable = UsableFolder(folder);
    // Blank input is allowed and means the default; only text that UsableFolder rejected is an
    // error.
    if (usable.isEmpty() && !folder.trimmed().isEmpty()) {
        if (error != nullptr) {
            *error = QStringLiteral("The log folder must be a full path: %1").arg(folder);
        }
        return false;
    }
    QString reason;
    if (!settingsPath_.isEmpty() && !config::StoreLogFolder(settingsPath_, usable, &reason)) {
        if (error != nullptr) {
            *error = QStringLiteral("The log folder could not be kept in the settings file %1: %2")
                         .arg(settingsPath_, reason);
        }
        return false;
    }
    // Locked only now, so threads calling Path do not wait for the settings file.
    const std::lock_guard lock(mutex_);
    chosen_ = usable;
    return true;
}

std::optional<QString> LogFolder::Prepare(QString& error) const {
    // Path takes the lock itself and std::mutex is not recursive, so it must not be held here.
    const QString folder = Path();
    if (folder.isEmpty()) {
        error = QStringLiteral("There is no folder for log files: set one in the settings.");
        return std::nullopt;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The log folder %1 cannot be created.")
                    .arg(QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    return folder;
}

} // namespace velmora::machine
