/*
 * Turns the results of configuration transfers into a last-action text on the status bar, as done
 * or failed. No call here hands over a watch, so status records do not change the text afterwards,
 * and each report ends the watch of an earlier action.
 */
#include "machine/frame/TransferReports.h"

#include "machine/frame/StatusBarPresenter.h"

namespace velmora::machine {

void ReportSaveToPc(StatusBarPresenter& bar, const WorkflowResult& result, const QString& path) {
    if (result.ok) {
        bar.ActionDone(QStringLiteral("Saved the controller's configuration to %1").arg(path));
    } else {
        bar.ActionFailed(QStringLiteral("Save Configuration to PC failed"));
    }
}

void ReportLoadFromPc(StatusBarPresenter& bar, const LoadResult& result, const QString& path) {
    // Message and ok are tested apart: a message without ok leaves this failure text, neither
    // leaves the bar alone, and with both the report further down replaces this one.
    if (!result.message.isEmpty()) {
        bar.ActionFailed(QStringLiteral("Loading %1 failed").arg(path));
    }
    if (!result.ok) {
        return;
    }
    // Values the controller did not keep show as a failure although the load itself was ok.
    if (!result.notTaken.isEmpty()) {
        bar.ActionFailed(
            QStringLiteral("Loaded %1; the controller did not keep some values").arg(path));
    } else {
        bar.ActionDone(result.wrote ? QStringLiteral("Loaded the configuration from %1").arg(path)
                                    : QStringLiteral("The controller already holds %1").arg(path));
    }
}

void ReportEngineeringSave(StatusBarPresenter& bar, StoreOutcome outcome) {
    switch (outcome) {
    case StoreOutcome::Stored:
        bar.ActionDone(
            QStringLiteral("Configuration saved on the controller as an engineering model"));
        break;
    case StoreOutcome::Refused:
        bar.ActionFailed(
            QStringLiteral("Save Configuration failed: the controller did not take the command"));
        break;
    case StoreOutcome::NotRead:
        bar.ActionFailed(QStringLiteral(
            "Save Configuration failed: the configuration could not be read from the controller"));
        break;
    // Makes no call, so an earlier action's text and its watch both go on.
    case StoreOutcome::Declined:
        break;
    }
}

void ReportDelete(StatusBarPresenter& bar, const WorkflowResult& result,
                  const QString& backupPath) {
    if (!result.ok) {
        bar.ActionFailed(QStringLiteral("Delete Config Files failed"));
    } else if (backupPath.isEmpty()) {
        // An empty path means there is no backup to name.
        bar.ActionDone(QStringLiteral("Configuration areas deleted"));
    } else {
        bar.ActionDone(
            QStringLiteral("Configuration areas deleted; backup saved to %1").arg(backupPath));
    }
}

} // namespace velmora::machine
