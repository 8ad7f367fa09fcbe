#pragma once

#include "machine/model/ControllerModel.h"
#include "machine/polling/PollScheduler.h"
#include "machine/testing/MoveSettings.h"

#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora::app {

class CMainFrame;

// A form view the frame shows. After the controller model has handled a reply, the frame calls
// the matching typed hook of the active view; a view reads the record during the call and copies
// what it needs later. A view's periodic exchanges run on the frame's poll scheduler, registered
// under the view's object name while it polls and removed when it stops or dies.
class CControllerView : public QWidget {
    Q_OBJECT
public:
    explicit CControllerView(CMainFrame& frame);
    ~CControllerView() override;

    // Registers with the frame and replays the connection when the link is up.
    virtual void InitialUpdate();
    // Ctrl+Alt+P: the frame has run the gate; the view enables what the unlock allows.
    virtual void EngineeringUnlocked() {}
    // The axis Tools > Check Index Count reads for this view.
    void SetIndexCountAxis(int axis) { indexCountAxis_ = axis; }
    int IndexCountAxis() const { return indexCountAxis_; }
    // File > Reload Firmware Configuration, as this view does it.
    virtual void ReloadFirmwareConfiguration();
    // After a configuration was loaded into the controller.
    virtual void RefreshAfterLoad() {}

    // The move fields as the view shows them, for the frame's cycle step (none: the view has no
    // move panel).
    virtual std::optional<machine::MoveForm> ShownMoveForm() const { return std::nullopt; }

    // Typed controller data, called on the active view only.
    virtual void OnLinkUp() {}
    virtual void OnLinkDown() {}
    virtual void OnStatus(const link::MachineStatus& status) { (void)status; }
    virtual void OnLeadCalibration(const records::LeadCalibration& leads) { (void)leads; }
    virtual void OnVolume(const records::VolumeData& volume) { (void)volume; }
    virtual void OnTemperatures(const records::TemperatureSensors& sensors) { (void)sensors; }
    virtual void OnAxisFeedback(const machine::AxisFeedback& feedback) { (void)feedback; }
    virtual void OnSyncSettings(const records::SyncSettings& settings) { (void)settings; }
    virtual void OnZoomParams(const records::ZoomParams& params) { (void)params; }
    virtual void OnLightModules(const machine::LightModules& modules) { (void)modules; }
    virtual void OnVersions(const records::VersionRecord& versions) { (void)versions; }
    virtual void OnPlatenIdentity(bool platenPresent,
                                  const machine::OptionalPlatenRecord& identity) {
        (void)platenPresent;
        (void)identity;
    }

    // Whether this view's poll set is registered with the scheduler.
    bool Polling() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The firmware upgrade's notice: 0 pauses polling, 1 and 2 resume it. The scheduler is
    // paused and resumed before this is called.
    virtual void UpgradeNotify(int code) { (void)code; }

    // Starts (or replaces) one of this view's poll sets (a view may keep several, each with its
    // own period, told apart by name), and ends them all.
    void StartPolling(std::chrono::milliseconds period,
                      std::vector<machine::PollScheduler::Step> steps,
                      const std::string& name = {});
    void StopPolling();

    CMainFrame& Frame() const { return frame_; }

private:
    std::string PollOwner(const std::string& name) const;

    CMainFrame& frame_;
    int indexCountAxis_ = 0;
    std::vector<std::string> pollSets_;
};

} // namespace velmora::app
