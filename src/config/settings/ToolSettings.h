#pragma once

// The tool's own settings store and the settings it keeps: the folder of the last configuration
// file opened or saved, and the folder of the tool's own log files.

#include "config/settings/SettingsStore.h"

namespace velmora::config {

inline const QString kOpenSaveSection = QStringLiteral("Open/Save");
inline const QString kTuneConfigPathKey = QStringLiteral("TuneConfigPath");
inline const QString kLogsSection = QStringLiteral("Logs");
inline const QString kLogFolderKey = QStringLiteral("LogFolder");

class ToolSettings : public SettingsStore {
public:
    // A store bound to no file: opens fail and nothing is read or written.
    ToolSettings();
    // A store bound to path that keeps a backup and recovers from an unusable file through it.
    explicit ToolSettings(const QString& path);
};

// The settings file in the user's configuration folder, used by the desktop tool (the command
// line tool keeps no settings); the folder is created when missing. Empty when there is no such
// folder.
QString UserSettingsPath();

// The last configuration file path kept in the store at settingsPath, or nothing.
std::optional<QString> RememberedConfigurationPath(const QString& settingsPath);
// Keeps path as the last configuration file path; false when the store cannot be opened or
// written.
bool RememberConfigurationPath(const QString& settingsPath, const QString& path);

// The log folder kept in the store at settingsPath, or nothing when none is kept.
std::optional<QString> StoredLogFolder(const QString& settingsPath);
// Keeps folder as the log folder; false, with the reason in error when given, when the store
// cannot be opened or written.
bool StoreLogFolder(const QString& settingsPath, const QString& folder, QString* error = nullptr);

} // namespace velmora::config
