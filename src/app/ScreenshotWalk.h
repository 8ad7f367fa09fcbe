#pragma once

#include <QString>
#include <functional>
#include <memory>

class QPixmap;
class QWidget;

namespace velmora::sim {
class SimulatedMachine;
}

namespace velmora::app {

class CMainFrame;
class CTuningDlg;

// Walks the window through its main states on the simulated controller and writes a PNG of
// each to a folder: the pictures of the user guide come from here, and a machine without a
// display still shows what the tool looks like.
class ScreenshotWalk {
public:
    ScreenshotWalk(CMainFrame& frame, std::shared_ptr<sim::SimulatedMachine> machine,
                   QString folder);

    // False when the folder cannot be written or the simulated controller never came up.
    bool Run();

private:
    bool Save(const QString& name, const QPixmap& picture);
    bool Shoot(const QString& name);
    // Opens a modal dialog with open, photographs it over the window and closes it.
    bool ShootModal(const QString& name, const std::function<void()>& open);
    QPixmap Composite() const;
    void ShootFailedUpgrade();
    void ShootMeasurements();
    void ShootTestingView();
    void ShootTuningView();
    void ShootAutoTune(CTuningDlg& view);
    void ShootScreenSizes();
    void ShootJoystick(const std::function<void(const char*)>& click);
    void ShootConsole();
    void ShootLights();
    void ShootSyncSettings();
    void ShootZoomReconstruction();
    void ShootZoomAndPlaten();

    CMainFrame& frame_;
    std::shared_ptr<sim::SimulatedMachine> machine_;
    QString folder_;
    bool ok_ = true;
};

} // namespace velmora::app
