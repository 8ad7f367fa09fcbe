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

    void SaveToPc();
    bool LoadFromPc();
    // Save Configuration (File menu, the Tuning view's Store in Controller...): true when the
    // controller stored its configuration.
    bool SaveConfiguration();
    bool DeleteConfigFiles();

    // Shows the configuration file dialog and remembers the choice when the rules keep it;
    // nothing when cancelled.
    std::optional<QString> ChooseConfigFile(machine::FileDialogMode mode);

    // Tests and the screenshot walk answer the file dialog themselves (the choice is remembered
    // as the dialog's would be).
    using FileChooser = std::function<std::optional<QString>(machine::FileDialogMode)>;
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    // Where the last configuration path is remembered; empty remembers nothing.
    void SetSettingsPath(const QString& path) { settingsPath_ = path; }

private:
    std::optional<QString> ShowFileDialog(machine::FileDialogMode mode);
    bool ConfirmChanges(const QString& report);
    // Every message of the transfers reports something that went wrong.
    void Warn(const QString& text);

    CMainFrame& frame_;
    FileChooser chooser_;
    QString settingsPath_;
};

} // namespace velmora::app
