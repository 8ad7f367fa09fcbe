/*
 * Runs the configuration transfers a user starts: a dialog or question settles what to do, a
 * function in machine:: does the work, and its result becomes message boxes and a status bar line.
 * The link, the store and the status bar are taken from the frame at each call, so nothing about a
 * transfer is kept here between calls. Load and store receive a callback and put their question to
 * the user from inside the workflow step. After a load, store or delete the active view is
 * refreshed, because its shown values may no longer match the store.
 */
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
#include "machine/frame/TransferReports.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <velmora/BuildSettings.h>

namespace velmora::app {

// The frame is also the QObject parent, so it deletes this object along with its other children.
DesktopTransferWorkflow::DesktopTransferWorkflow(CMainFrame& frame)
    : QObject(&frame), frame_(frame) {}

std::optional<QString> DesktopTransferWorkflow::ChooseConfigFile(machine::FileDialogMode mode) {
    // A chooser that was set replaces the dialog completely, but its answer still passes through
    // the remembering step below.
    const std::optional<QString> chosen = chooser_ ? chooser_(mode) : ShowFileDialog(mode);
    if (chosen && !settingsPath_.isEmpty() && machine::RemembersChosenPath(mode, *chosen)) {
        config::RememberConfigurationPath(settingsPath_, *chosen);
    }
    return chosen;
}

std::optional<QString> DesktopTransferWorkflow::ShowFileDialog(machine::FileDialogMode mode) {
    // Without a settings path, or with nothing remembered yet, the rules get an empty string as
    // the remembered path.
    const QString remembered =
        settingsPath_.isEmpty()
            ? QString()
            : config::RememberedConfigurationPath(settingsPath_).value_or(QString());
    const machine::ConfigFileDialogSetup setup = machine::DialogSetupFor(mode, remembered);
    QFileDialog dialog(&frame_, setup.title, setup.folder);
    dialog.setNameFilters(setup.filters);
    // initialFilter is an index into filters; value() gives an empty string instead of failing
    // when the index is out of range.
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
    return dialog.selectedFiles().constFirst();
}

void DesktopTransferWorkflow::Warn(const QString& text) {
    QMessageBox::warning(&frame_, frame_.windowTitle(), text);
}

void DesktopTransferWorkflow::SaveToPc() {
    const auto path = ChooseConfigFile(machine::FileDialogMode::Save);
    if (!path) {
        return;
    }
    const auto result = machine::SaveConfigurationToFile(frame_.Link(), frame_.Store(), *path,
                                                         QString::fromUtf8(build::kVersion));
    // The warning box is modal, so the status bar line below changes only after the user has
    // closed it.
    if (!result.message.isEmpty()) {
        Warn(result.message);
    }
    machine::ReportSaveToPc(frame_.StatusBar(), result, *path);
}

bool DesktopTransferWorkflow::ConfirmChanges(const QString& report) {
    CConfirmConfigChangesDlg dialog(&frame_);
    // Text is measured in the font the dialog shows the report in; widths from another font would
    // not match what appears on screen.
    const QFontMetrics metrics(dialog.ReportFont());
    dialog.SetShownText(config::PrepareReportForDisplay(report, [&metrics](QStringView text) {
        return metrics.horizontalAdvance(text.toString());
    }));
    return dialog.exec() == QDialog::Accepted;
}

bool DesktopTransferWorkflow::LoadFromPc() {
    const auto path = ChooseConfigFile(machine::FileDialogMode::Open);
    if (!path) {
        Warn(QStringLiteral("Failed to read the file"));
        return false;
    }
    const auto result = machine::LoadConfigurationFromFile(
        frame_.Link(), frame_.Store(), *path,
        [this](const QString& report) { return ConfirmChanges(report); });
    if (!result.message.isEmpty()) {
        Warn(result.message);
    }
    // Reported before the ok check, so that a failed load also leaves its line in the status bar.
    machine::ReportLoadFromPc(frame_.StatusBar(), result, *path);
    if (!result.ok) {
        return false;
    }
    // A load can succeed although the controller kept other values for some parameters; these are
    // listed, and the method still returns true.
    if (!result.notTaken.isEmpty()) {
        Warn(QStringLiteral("The controller did not keep these values:\n") + result.notTaken);
    }
    if (CControllerView* view = frame_.ActiveView()) {
        view->RefreshAfterLoad();
    }
    return true;
}

bool DesktopTransferWorkflow::SaveConfiguration() {
    // The time goes along as whole seconds since the epoch in 32 unsigned bits. The callback
    // returns true only for Ok, so closing the box counts as Cancel.
    const machine::StoreOutcome outcome = machine::StoreConfiguration(
        frame_.CommandPort(), frame_.Store(),
        static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()),
        [this](const QString& question) {
            return QMessageBox::question(&frame_, frame_.windowTitle(), question,
                                         QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        });
    machine::ReportEngineeringSave(frame_.StatusBar(), outcome);
    if (const QString failure = machine::StoreFailureText(outcome); !failure.isEmpty()) {
        Warn(failure);
    }
    // Refreshed whatever the outcome, unlike LoadFromPc, which returns before its refresh when the
    // load fails. There may be no active view.
    if (CControllerView* view = frame_.ActiveView()) {
        view->RefreshAfterLoad();
    }
    return outcome == machine::StoreOutcome::Stored;
}

bool DesktopTransferWorkflow::DeleteConfigFiles() {
    CDeleteConfigDlg dialog(&frame_);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const machine::DeleteRequest request = dialog.Request();
    const auto result = machine::DeleteConfiguration(frame_.Link(), frame_.Store(), request);
    if (!result.message.isEmpty()) {
        Warn(result.message);
    }
    machine::ReportDelete(frame_.StatusBar(), result, request.backupPath);
    if (CControllerView* view = frame_.ActiveView()) {
        view->RefreshAfterLoad();
    }
    // True means that the user confirmed and the delete was attempted; a failure shows only in the
    // message and the status bar.
    return true;
}

} // namespace velmora::app
