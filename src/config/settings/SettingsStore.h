#pragma once

// A sectioned settings file held in memory for one use: open a section, get or set values, and
// let the destructor write the file back in one step. Every process and thread that uses the
// same path waits for the lock beside the file at the first open and holds it until destruction,
// so two users of one file never interleave their read and write.

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

namespace velmora::config {

class SettingsStore {
public:
    // An empty path gives a store that is bound to no file: every open fails. With keepBackup the
    // previous file is kept as path + ".backup" at each save, and an unusable file is replaced by
    // the text of that backup (the unusable file is kept as path + ".corrupt").
    explicit SettingsStore(QString path = {}, bool keepBackup = false);
    virtual ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Selects section name; with createIfMissing an absent section is added. The first call loads
    // the file (waiting for its lock). False on an empty or invalid name, an unbound store, a
    // file that cannot be read or is unusable (without keepBackup), or an absent section.
    virtual bool OpenSection(const QString& name, bool createIfMissing);

    // The value of key in the selected section, or nothing.
    virtual std::optional<QString> Value(const QString& key) const;

    // Sets or adds key in the selected section. False without a selected section, or for a key or
    // value that the file's line structure cannot hold (line breaks, NUL, "=" in the key).
    virtual bool SetValue(const QString& key, const QString& value);

    // Writes the file now when it needs writing (the destructor does the same): the new text
    // replaces the file in one step after a flush and check. False, with the system's reason in
    // error when given, when the file could not be written whole; it is then left as it was.
    bool Save(QString* error = nullptr);

    const QString& Path() const { return path_; }
    bool IsCorrupt() const { return corrupt_; }

private:
    bool Load(bool createIfMissing);
    std::optional<QString> ReadBackup() const;
    void KeepPreviousFile() const;

    QString path_;
    bool keepBackup_ = false;
    std::unique_ptr<QLockFile> lock_;
    std::optional<QString> text_;
    std::optional<qsizetype> sectionBody_;
    bool modified_ = false;
    bool corrupt_ = false;
    bool fileUnusable_ = false; // the file on disk is the unusable one found at load
};

} // namespace velmora::config
