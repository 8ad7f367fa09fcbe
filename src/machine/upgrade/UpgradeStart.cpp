/*
 * Chooses the message box for a preparation's status: an unreadable package and a missing
 * controller each get a notice built from the preparation's detail, the other statuses get none.
 */
#include "machine/upgrade/UpgradeStart.h"

namespace velmora::machine {

std::optional<UpgradeStartNotice> UpgradeStartNoticeFor(const firmware::PreparedUpgrade& prepared) {
    switch (prepared.status) {
    case firmware::PreparationStatus::Unreadable:
        return UpgradeStartNotice{QStringLiteral("ERROR"), firmware::kPackageOpenFailedMessage,
                                  prepared.detail.trimmed()};
    case firmware::PreparationStatus::NoController:
        return UpgradeStartNotice{
            QStringLiteral("Upgrading Firmware..."),
            QStringLiteral("The upgrade was not started: %1.").arg(prepared.detail), QString()};
    // Both give an empty result, so a caller must look at the status itself to tell a refusal from
    // a ready upgrade.
    case firmware::PreparationStatus::Refused:
    case firmware::PreparationStatus::Ready:
        break;
    }
    return std::nullopt;
}

} // namespace velmora::machine
