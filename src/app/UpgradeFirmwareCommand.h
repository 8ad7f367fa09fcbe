#pragma once

namespace velmora::app {

class CMainFrame;

// File > "&Upgrade Firmware": choose a package, confirm its components, and download them on
// the upgrade worker while the progress dialog runs; the shown view pauses its polling.
void RunUpgradeFirmware(CMainFrame& frame);

} // namespace velmora::app
