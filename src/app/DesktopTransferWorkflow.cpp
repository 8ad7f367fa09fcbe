#include "app/DesktopTransferWorkflow.h"

#include "app/CControllerView.h"
#include "app/CMainFrame.h"
#include "app/dialogs/CConfirmConfigChangesDlg.h"
#include "app/dialogs/CDeleteConfigDlg.h"
#include "config/ChangeReport.h"
#include "config/ParameterStore.h"
#include "config/settings/ToolSettings.h"
#include "link/Commands.h"
#include "machine/configuration/ConfigWorkflow.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <velmora/BuildSettings.h>

namespace velmora::app {

DesktopTransferWorkflow::DesktopTransferWorkflow(CMainFrame& frame)
    : QObject(&frame), frame_(frame) {}

std::optional<QString> DesktopTransferWorkflow::chooseConfigFile(machine::FileDialogMode mode) {
    if (chooser_) {
        return chooser_(mode);
    }
    const QString remembered =
        settingsPath_.isEmpty()
            ? QString()
            : config::RememberedConfigurationPath(settingsPath_).value_or(QString());
    const machine::ConfigFileDialogSetup setup = machine::configFileDialogSetup(mode, remembered);
    QFileDialog dialog(&frame_, setup.title, setup.folder);
    dialog.setNameFilters(setup.filters);
    dialog.selectNameFilter(setup.filters.value(setup.initialFilter));
    dialog.setDefaultSuffix(setup.defaultSuffix);
    if (!setup.fileName.isEmpty()) {
        dialog.selectFile(setup.fileName);
    }
    if (mode == machine::FileDialogMode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    if (!settingsPath_.isEmpty()) {
        config::RememberConfigurationPath(settingsPath_, chosen);
    }
    return chosen;
}

void DesktopTransferWorkflow::tell(const QString& text) {
    QMessageBox::information(&frame_, frame_.windowTitle(), text);
}

void DesktopTransferWorkflow::saveToPc() {
    const auto path = chooseConfigFile(machine::FileDialogMode::Save);
    if (!path) {
        return;
    }
    const auto result = machine::saveConfigurationToFile(frame_.link(), frame_.store(), *path,
                                                         QString::fromUtf8(build::kVersion));
    if (!result.message.isEmpty()) {
        tell(result.message);
    }
}

bool DesktopTransferWorkflow::confirmChanges(const QString& report) {
    CConfirmConfigChangesDlg dialog(&frame_);
    const QFontMetrics metrics(dialog.reportFont());
    dialog.setShownText(config::PrepareReportForDisplay(report, [&metrics](QStringView text) {
        return metrics.horizontalAdvance(text.toString());
    }));
    return dialog.exec() == QDialog::Accepted;
}

bool DesktopTransferWorkflow::loadFromPc() {
    const auto path = chooseConfigFile(machine::FileDialogMode::Open);
    if (!path) {
        tell(QStringLiteral("Failed to read the file"));
        return false;
    }
    const auto result = machine::loadConfigurationFromFile(
        frame_.link(), frame_.store(), *path,
        [this](const QString& report) { return confirmChanges(report); });
    if (!result.message.isEmpty()) {
        tell(result.message);
    }
    if (!result.ok) {
        return false;
    }
    if (!result.notTaken.isEmpty()) {
        tell(QStringLiteral("The controller did not keep these values:\n") + result.notTaken);
    }
    if (CControllerView* view = frame_.activeView()) {
        view->refreshAfterLoad();
    }
    return true;
}

void DesktopTransferWorkflow::saveConfiguration() {
    frame_.store().readAllParameters(frame_.link());
    if (!machine::isEngineeringModel(frame_.store())) {
        const auto answer = QMessageBox::question(
            &frame_, frame_.windowTitle(),
            QStringLiteral(
                "Saving the configurations will set the machine as an engineering model.\n"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            return;
        }
    }
    machine::saveAsEngineeringModel(frame_.link(), frame_.store(),
                                    static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    if (CControllerView* view = frame_.activeView()) {
        view->refreshAfterLoad();
    }
}

bool DesktopTransferWorkflow::deleteConfigFiles() {
    CDeleteConfigDlg dialog(&frame_);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const machine::DeleteRequest request = dialog.request();
    const auto result = machine::deleteConfiguration(frame_.link(), frame_.store(), request);
    if (!result.message.isEmpty()) {
        tell(result.message);
    }
    if (CControllerView* view = frame_.activeView()) {
        view->refreshAfterLoad();
    }
    return true;
}

} // namespace velmora::app
