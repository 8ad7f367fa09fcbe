/*
 * Builds the one-line text that tells the user why an upgrade failed. UpgradeFailureLine takes the
 * wording from Reason, which picks a phrase by kind and reads only the numbers that belong to that
 * kind. The other functions supply the inputs: FailureComponentName makes the label stored in a
 * failure, and RestartNotSeenFailure fills a complete record for a restart that ran out of time.
 */
#include "firmware/UpgradeFailure.h"

namespace velmora::firmware {

namespace {

// The phrases start in lower case and carry no full stop, because UpgradeFailureLine puts them
// after a component name and ends the sentence itself.
QString Reason(const UpgradeFailure& f) {
    switch (f.kind) {
    case UpgradeFailureKind::NoThread:
        return QStringLiteral("the upgrade could not start its worker thread");
    case UpgradeFailureKind::BeginUnanswered:
        return QStringLiteral("the controller did not answer the start of the upgrade");
    case UpgradeFailureKind::BeginRefused:
        return QStringLiteral("the controller refused the upgrade with status %1").arg(f.status);
    case UpgradeFailureKind::ComponentRefused:
        return QStringLiteral("the controller refused the start of the component");
    case UpgradeFailureKind::NothingToSend:
        return QStringLiteral("the component holds nothing for this machine");
    case UpgradeFailureKind::ChunkRefused:
        return QStringLiteral("chunk %1 of %2 was refused with status %3")
            .arg(f.chunk)
            .arg(f.chunks)
            .arg(f.status);
    case UpgradeFailureKind::ChunkUnanswered:
        return QStringLiteral("chunk %1 of %2 got no valid reply").arg(f.chunk).arg(f.chunks);
    case UpgradeFailureKind::LinkLost:
        // Only %1 is a place marker; the lone % after it stays as text, so 40 gives "at 40 %".
        return QStringLiteral("the link to the controller was lost at %1 %").arg(f.percent);
    case UpgradeFailureKind::NotConfirmed:
        return QStringLiteral("the controller did not confirm the component as complete");
    case UpgradeFailureKind::StatusUnreadable:
        return QStringLiteral("the controller's status could not be read during the installation");
    case UpgradeFailureKind::InstallationFailed:
        return QStringLiteral("the controller reported that the installation failed");
    case UpgradeFailureKind::InstallationTimedOut:
        return QStringLiteral("the installation did not finish (upgrade state %1 at the last poll)")
            .arg(f.upgradeState);
    case UpgradeFailureKind::RestartNotSeen:
        // Dividing by a double keeps fractions of a second: a limit of 1500 ms reads "1.5 s",
        // 90000 ms reads "90 s".
        return QStringLiteral("the controller did not come back within %1 s of its restart")
            .arg(static_cast<double>(f.limit.count()) / 1000.0);
    }
    return {};
}

} // namespace

UpgradeFailure RestartNotSeenFailure(const QString& component, std::chrono::milliseconds limit) {
    UpgradeFailure failure(UpgradeFailureKind::RestartNotSeen);
    failure.component = component;
    failure.percent = 100;
    failure.limit = limit;
    return failure;
}

QString FailureComponentName(const PackageComponent& component) {
    // An identifier made only of spaces counts as none, so the name gets no trailing blank.
    if (component.identifierText.trimmed().isEmpty()) {
        return component.name;
    }
    return component.name + QLatin1Char(' ') + component.identifierText.trimmed();
}

QString UpgradeFailureLine(const UpgradeFailure& failure) {
    QString reason = Reason(failure);
    if (failure.component.isEmpty()) {
        // Without a component the reason opens the sentence and needs the capital, as in "The
        // upgrade could not start its worker thread."
        reason[0] = reason[0].toUpper();
        return reason + QLatin1Char('.');
    }
    return failure.component + QStringLiteral(": ") + reason + QLatin1Char('.');
}

} // namespace velmora::firmware
