#pragma once

// The tool's own settings store and the one setting it keeps: the folder of the last
// configuration file opened or saved.

#include "config/settings/Configuration.h"

namespace velmora::config {

inline const QString kOpenSaveSection = QStringLiteral("Open/Save");
inline const QString kTuneConfigPathKey = QStringLiteral("TuneConfigPath");

class QuorinConfig : public Configuration {
public:
    // A store bound to no file: opens fail and nothing is read or written.
    QuorinConfig();
    // A store bound to path that keeps a backup and recovers from an unusable file through it.
    explicit QuorinConfig(const QString& path);
};

// The settings file in the user's configuration folder, shared by the desktop tool and the
// command line tool; the folder is created when missing. Empty when there is no such folder.
QString UserSettingsPath();

// The last configuration file path kept in the store at settingsPath, or nothing.
std::optional<QString> RememberedConfigurationPath(const QString& settingsPath);
// Keeps path as the last configuration file path; false when the store cannot be opened.
bool RememberConfigurationPath(const QString& settingsPath, const QString& path);

} // namespace velmora::config
