#pragma once

// WM_UPGRADE_NOTIFY and its event live with the upgrade worker, which posts them.
#include "firmware/UpgradeMessages.h"

namespace velmora::app {

using firmware::UpgradeNotifyEvent;
using firmware::WM_UPGRADE_NOTIFY;

} // namespace velmora::app
