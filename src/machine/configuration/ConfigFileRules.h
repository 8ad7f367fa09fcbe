#pragma once

#include <QString>
#include <QStringList>

namespace velmora::machine {

enum class ConfigFileKind { Xml, Binary, Other };

// Decided by the end of the whole path, ignoring case: "...xml" is XML, "...spiheader" binary.
ConfigFileKind KindOfConfigFile(const QString& path);

enum class FileDialogMode { Open, Save };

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
