#pragma once

#include <QString>
#include <QStringList>

namespace velmora::machine {

enum class ConfigFileKind { Xml, Binary, Other };

// Decided by the end of the whole path, ignoring case: "...xml" is XML, "...spiheader" binary.
ConfigFileKind KindOfConfigFile(const QString& path);

enum class FileDialogMode { Open, Save };

// Whether a chosen path becomes the remembered one. A save to a name that is neither form saves
// nothing, so it must not become the next dialog's default; an open remembers every choice.
bool RemembersChosenPath(FileDialogMode mode, const QString& path);

// How the configuration file dialog opens, from the remembered path (only its first line
// counts).
struct ConfigFileDialogSetup {
    QString title;
    QString folder;
    QString fileName;
    QString defaultSuffix;
    QStringList filters;
    int initialFilter = 0;
};

ConfigFileDialogSetup DialogSetupFor(FileDialogMode mode, const QString& remembered);

} // namespace velmora::machine
