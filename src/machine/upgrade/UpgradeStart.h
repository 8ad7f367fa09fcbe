#pragma once

#include "firmware/UpgradePreparation.h"

#include <QString>
#include <optional>

namespace velmora::machine {

// A message box the upgrade shows instead of starting.
struct UpgradeStartNotice {
    QString title;
    QString text;
    QString detail; // under the text: why the package cannot be used; empty otherwise
};

// What File > Upgrade Firmware tells the user when a prepared upgrade cannot go on: the package
// error for an unusable file with the reason beneath it (as the command line gives it), and the
// reason when the controller's versions or its SN/model block could not be read. Nothing for a
// ready upgrade and for a component order the package may not have, which is refused without a
// message.
std::optional<UpgradeStartNotice> UpgradeStartNoticeFor(const firmware::PreparedUpgrade& prepared);

} // namespace velmora::machine
