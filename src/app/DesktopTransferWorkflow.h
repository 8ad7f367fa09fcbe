#pragma once

#include "machine/configuration/ConfigFileRules.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace velmora::app {

class CMainFrame;

// The desktop side of the configuration transfers as the user starts them: file dialogs, the change
// report dialog, questions and messages around the UI-free workflow steps.
class DesktopTransferWorkflow : public QObject {
    Q_OBJECT
public:
    explicit DesktopTransferWorkflow(CMainFrame& frame);

    void saveToPc();
    bool loadFromPc();
    void saveConfiguration();
    bool deleteConfigFiles();

    // Shows the configuration file dialog and remembers the choice; nothing when cancelled.
    std::optional<QString> chooseConfigFile(machine::FileDialogMode mode);

    // Tests and the screenshot walk answer the file dialog themselves.
    using FileChooser = std::function<std::optional<QString>(machine::FileDialogMode)>;
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    // Where the last configuration path is remembered; empty remembers nothing.
    void setSettingsPath(const QString& path) { settingsPath_ = path; }

private:
    bool confirmChanges(const QString& report);
    void tell(const QString& text);

    CMainFrame& frame_;
    FileChooser chooser_;
    QString settingsPath_;
};

} // namespace velmora::app
