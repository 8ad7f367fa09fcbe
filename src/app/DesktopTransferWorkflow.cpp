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
    : QObject(&frame), m_frame(frame) {}

std::optional<QString> DesktopTransferWorkflow::chooseConfigFile(machine::FileDialogMode mode) {
    if (m_chooser) {
        return m_chooser(mode);
    }
    const QString remembered =
        m_settingsPath.isEmpty()
            ? QString()
            : config::RememberedConfigurationPath(m_settingsPath).value_or(QString());
    const machine::ConfigFileDialogSetup setup = machine::configFileDialogSetup(mode, remembered);
    QFileDialog dialog(&m_frame, setup.title, setup.folder);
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
    if (!m_settingsPath.isEmpty()) {
        config::RememberConfigurationPath(m_settingsPath, chosen);
    }
    return chosen;
}

void DesktopTransferWorkflow::tell(const QString& text) {
    QMessageBox::information(&m_frame, m_frame.windowTitle(), text);
}

void DesktopTransferWorkflow::saveToPc() {
    const auto path = chooseConfigFile(machine::FileDialogMode::Save);
    if (!path) {
        return;
    }
    const auto result = machine::saveConfigurationToFile(m_frame.link(), m_frame.store(), *path,
                                                         QString::fromUtf8(build::kVersion));
    if (!result.message.isEmpty()) {
        tell(result.message);
    }
}

bool DesktopTransferWorkflow::confirmChanges(const QString& report) {
    CConfirmConfigChangesDlg dialog(&m_frame);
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
        m_frame.link(), m_frame.store(), *path,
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
    if (CControllerView* view = m_frame.activeView()) {
        view->refreshAfterLoad();
    }
    return true;
}

void DesktopTransferWorkflow::saveConfiguration() {
    m_frame.store().readAllParameters(m_frame.link());
    if (!machine::isEngineeringModel(m_frame.store())) {
        const auto answer = QMessageBox::question(
            &m_frame, m_frame.windowTitle(),
            QStringLiteral(
                "Saving the configurations will set the machine as an engineering model.\n"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            return;
        }
    }
    machine::saveAsEngineeringModel(m_frame.link(), m_frame.store(),
                                    static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()));
    if (CControllerView* view = m_frame.activeView()) {
        view->refreshAfterLoad();
    }
}

bool DesktopTransferWorkflow::deleteConfigFiles() {
    CDeleteConfigDlg dialog(&m_frame);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const machine::DeleteRequest request = dialog.request();
    const auto result = machine::deleteConfiguration(m_frame.link(), m_frame.store(), request);
    if (!result.message.isEmpty()) {
        tell(result.message);
    }
    if (CControllerView* view = m_frame.activeView()) {
        view->refreshAfterLoad();
    }
    return true;
}

} // namespace velmora::app
