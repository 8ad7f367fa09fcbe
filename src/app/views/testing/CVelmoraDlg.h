#pragma once

#include "app/CControllerView.h"
#include "machine/testing/TestingPresenter.h"

class QLabel;

namespace velmora::app {

class LightsPanel;
class MovePanels;
class TestingCharts;
class TestingPanels;

// The Testing view: the machine watched live (charts, axis states, sensors, probe interface,
// thermometers, pendant and e-stops), moved on command, its lights set. The presenter holds the
// rules, the frame's axis motion the move settings and cycles; this widget binds them and draws.
class CVelmoraDlg : public CControllerView {
    Q_OBJECT
public:
    explicit CVelmoraDlg(CMainFrame& frame);

    void InitialUpdate() override;
    void ReloadFirmwareConfiguration() override;

    void OnLinkUp() override;
    void OnLinkDown() override;
    void OnStatus(const link::MachineStatus& status) override;
    void OnTemperatures(const records::TemperatureSensors& sensors) override;
    void OnSyncSettings(const records::SyncSettings& settings) override;

    std::optional<machine::MoveForm> ShownMoveForm() const override;

    const machine::TestingPresenter& Presenter() const { return presenter_; }

private:
    void BuildLayout();
    void Draw();
    void ShowLogFolder();
    // 0 "Sync Settings...", 1 "Apply Sync Settings", 2 "Disable Sync".
    void RunSyncButton(int which);

    machine::TestingPresenter presenter_;
    TestingCharts* charts_ = nullptr;
    MovePanels* moves_ = nullptr;
    TestingPanels* panels_ = nullptr;
    LightsPanel* lights_ = nullptr;
    QLabel* logFolder_ = nullptr;
    bool motionEnabled_ = true;
    // "Save Trigger Data to File" as last chosen in the synchronization dialog.
    bool saveTriggerData_ = false;
};

} // namespace velmora::app
