/*
 * Takes one firmware upgrade from file choice to finished download, blocking in modal dialogs on
 * the way. Preparation ends in a notice, a silent stop or a ready package, and only the last
 * reaches the confirmation. The worker then downloads while the progress dialog runs its own event
 * loop, and the serial-number model it may have stamped is taken over at the end.
 */
#include "app/UpgradeFirmwareCommand.h"

#include "app/CControllerView.h"
#include "app/CMainFrame.h"
#include "app/dialogs/CUpgradeConfirm.h"
#include "app/dialogs/CUpgradeProgressBar.h"
#include "config/ParameterStore.h"
#include "firmware/InstalledVersionsReader.h"
#include "firmware/UpgradePreparation.h"
#include "firmware/UpgradeWorker.h"
#include "machine/upgrade/UpgradeStart.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace velmora::app {

void RunUpgradeFirmware(CMainFrame& frame) {
    const QString path =
        QFileDialog::getOpenFileName(&frame, QStringLiteral("Open"), QString(),
                                     QStringLiteral("Firmware Package (*.pkg);;All Files (*.*)"));
    if (path.isEmpty()) {
        return;
    }
    firmware::PreparedUpgrade prepared = firmware::PrepareUpgrade(frame.Link(), path);
    if (const auto notice = machine::UpgradeStartNoticeFor(prepared)) {
        QMessageBox box(QMessageBox::Critical, notice->title, notice->text, QMessageBox::Ok,
                        &frame);
        box.setInformativeText(notice->detail);
        box.exec();
        return;
    }
    if (prepared.status != firmware::PreparationStatus::Ready) {
        return; // a component order the package may not have is refused silently
    }
    // The package may be dereferenced here because the status was checked to be Ready.
    std::vector<firmware::PackageComponent>& components = prepared.package->components;
    CUpgradeConfirm confirm(components, frame.Access().EngineeringUnlocked(), &frame);
    if (!confirm.Confirm()) {
        return;
    }

    link::LinkContext& link = frame.Link();
    // The view is looked up whenever the dialog asks, not fixed at this point.
    CUpgradeProgressBar progress(
        components, [&frame]() -> QObject* { return frame.ActiveView(); },
        [&link](std::vector<firmware::PackageComponent>& after) {
            QString error;
            const auto installed = firmware::ReadInstalledVersions(link, error);
            // The components are compared only after a successful read; the result tells the
            // dialog whether that happened.
            if (installed) {
                firmware::CompareComponents(after, *installed);
            }
            return installed.has_value();
        },
        &frame);
    firmware::ThreadSleeper sleeper;
    firmware::UpgradeWorker worker(link, std::move(*prepared.package), &progress, sleeper);
    // Sent synchronously, so the view has handled the pause before the worker starts.
    if (QObject* view = frame.ActiveView()) {
        firmware::UpgradeNotifyEvent pause(firmware::UpgradeNotice::Pause);
        QCoreApplication::sendEvent(view, &pause);
    }
    worker.Start();
    progress.exec();
    // Joined before the result is read and before the locals the worker was given go out of scope.
    worker.Join();
    if (worker.StampedSnModel()) {
        frame.Store().working.snModel = *worker.StampedSnModel();
    }
}

} // namespace velmora::app
