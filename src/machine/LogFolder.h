#pragma once

// The one folder for the files the tool writes on its own (cycle logs, trigger recordings, USB
// and zoom logs), never the program's folder: a setting of the tool's settings store, by default
// <GenericDataLocation>/Velmora/logs. It is created only when a file is about to be written.

#include <QString>
#include <mutex>
#include <optional>

namespace velmora::machine {

// <GenericDataLocation>/Velmora/logs; empty when the system offers no such location.
QString DefaultLogFolder();

// Safe to use from any thread (the USB log writes from its timer thread).
class LogFolder {
public:
    // Reads the setting from the settings file at settingsPath once. An empty path keeps no
    // setting: the default folder is used and a change lasts for this run only.
    explicit LogFolder(QString settingsPath = {});

    // The folder in use: the setting, or the default when none is kept.
    QString Path() const;

    // Makes folder the log folder and keeps it in the settings; an empty folder returns to the
    // default. A folder must be a full path. False, with the reason in error when given, when the
    // folder is refused or the settings cannot be written (the folder in use is then unchanged).
    bool SetPath(const QString& folder, QString* error = nullptr);

    // The folder, created with its parents when missing; nothing, with a text that names the
    // folder in error, when it cannot be created.
    std::optional<QString> Prepare(QString& error) const;

private:
    QString settingsPath_;
    mutable std::mutex mutex_;
    QString chosen_; // empty: the default
};

} // namespace velmora::machine
