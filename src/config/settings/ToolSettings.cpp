/*
 * Keeps single settings by opening a short-lived store for each call, so the file's lock is held
 * only until the function returns. Lookups open their section without creating it; the storing
 * functions create it, set the value and save.
 */
#include "config/settings/ToolSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace velmora::config {

ToolSettings::ToolSettings() = default;

ToolSettings::ToolSettings(const QString& path) : SettingsStore(path, true) {}

QString UserSettingsPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) {
        return {};
    }
    const QDir folder(base + QStringLiteral("/Velmora"));
    // Creates the folder itself along with missing parents, and also succeeds when it already
    // exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        return {};
    }
    return folder.filePath(QStringLiteral("settings.cfg"));
}

std::optional<QString> RememberedConfigurationPath(const QString& settingsPath) {
    ToolSettings store(settingsPath);
    // A lookup adds no section, but it can still write: when the file is unusable, loading marks
    // the recovered text as modified and the store's destructor saves it.
    if (!store.OpenSection(kOpenSaveSection, false)) {
        return std::nullopt;
    }
    return store.Value(kTuneConfigPathKey);
}

bool RememberConfigurationPath(const QString& settingsPath, const QString& path) {
    ToolSettings store(settingsPath);
    // Saved explicitly because the destructor drops the result of its own save, and a failed write
    // would go unreported.
    return store.OpenSection(kOpenSaveSection, true) && store.SetValue(kTuneConfigPathKey, path) &&
           store.Save();
}

std::optional<QString> StoredLogFolder(const QString& settingsPath) {
    ToolSettings store(settingsPath);
    if (!store.OpenSection(kLogsSection, false)) {
        return std::nullopt;
    }
    return store.Value(kLogFolderKey);
}

bool StoreLogFolder(const QString& settingsPath, const QString& folder, QString* error) {
    ToolSettings store(settingsPath);
    if (!store.OpenSection(kLogsSection, true)) {
        if (error != nullptr) {
            *error = QStringLiteral("The settings file %1 cannot be opened.").arg(settingsPath);
        }
        return false;
    }
    if (!store.SetValue(kLogFolderKey, folder)) {
        if (error != nullptr) {
            *error = QStringLiteral("The folder %1 cannot be kept in the settings.").arg(folder);
        }
        return false;
    }
    return store.Save(error);
}

} // namespace velmora::config
