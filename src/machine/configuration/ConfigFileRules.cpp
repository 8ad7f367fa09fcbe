/*
 * Decides from a path's ending which form a configuration file has, and from the remembered path
 * how the file dialog opens. KindOfConfigFile also serves RemembersChosenPath, which filters the
 * paths worth keeping for a later DialogSetupFor. The functions work on the text of the path alone
 * and keep no state.
 */
#include "machine/configuration/ConfigFileRules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace velmora::machine {

ConfigFileKind KindOfConfigFile(const QString& path) {
    // The ending is tested without a dot, so .configxml and .xml both match, and so does a bare
    // name such as "myxml".
    if (path.endsWith(QLatin1String("xml"), Qt::CaseInsensitive)) {
        return ConfigFileKind::Xml;
    }
    if (path.endsWith(QLatin1String("spiheader"), Qt::CaseInsensitive)) {
        return ConfigFileKind::Binary;
    }
    return ConfigFileKind::Other;
}

bool RemembersChosenPath(FileDialogMode mode, const QString& path) {
    return mode == FileDialogMode::Open || KindOfConfigFile(path) != ConfigFileKind::Other;
}

ConfigFileDialogSetup DialogSetupFor(FileDialogMode mode, const QString& remembered) {
    ConfigFileDialogSetup setup;
    QString path = remembered;
    // A path that starts with a line break becomes empty, and the setup then has no folder or file
    // name.
    const qsizetype lineEnd = path.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0) {
        path.truncate(lineEnd);
    }
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        setup.folder = info.path();
        setup.fileName = info.fileName();
    }
    // A remembered name that does not end in xml selects the binary defaults, and no name at all
    // selects XML.
    const bool binaryDefault = !setup.fileName.isEmpty() &&
                               !setup.fileName.endsWith(QLatin1String("xml"), Qt::CaseInsensitive);
    setup.defaultSuffix = binaryDefault ? QStringLiteral("spiheader") : QStringLiteral("configxml");
    if (mode == FileDialogMode::Open) {
        setup.title = QStringLiteral("Open Configuration File");
        setup.filters = {QStringLiteral("RE2 configuration file (*.configxml *.spiheader)"),
                         QStringLiteral("All Files (*.*)")};
    } else {
        setup.title = QStringLiteral("Save Configuration File");
        setup.filters = {QStringLiteral("RE2 xml config file (*.configxml)"),
                         QStringLiteral("RE2 spiheader config file (*.spiheader)"),
                         QStringLiteral("All Files (*.*)")};
        // An index into the filters set just above, where 1 is the spiheader entry; reordering
        // them means changing this as well.
        setup.initialFilter = binaryDefault ? 1 : 0;
    }
    return setup;
}

} // namespace velmora::machine
