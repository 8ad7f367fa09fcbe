#pragma once

// The rules of the zoom motor tuning dialog. The controller finds the lens's range and reports
// the zoom state with every machine status; the dialog walks through its phases (a range step,
// then the parameter read) on those statuses, opens the settings grid when the parameters
// arrive and goes live after ten statuses of a ready lens. While live the test moves can be
// commanded; the feedback is shown and charted with every status.

#include "link/MachineStatus.h"
#include "link/records/ZoomParams.h"
#include "machine/zoom/ZoomLivePlot.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora::machine {

class CommandPort;

// What the dialog draws apart from the chart.
struct ZoomTuningScreen {
    // The sliders, command edits, Start, Stop, Start && Log and Recover Logging... are usable
    // exactly while live.
    bool live = false;
    // Settings..., Load Params and Save Params: with engineering access.
    bool parameterButtons = false;
    int positionSlider = 0;
    int velocitySlider = 0;
    QString positionCommand = QStringLiteral("N/A");
    QString velocityCommand = QStringLiteral("N/A");
    QString positionMin = QStringLiteral("Min");
    QString positionMax = QStringLiteral("Max");
    QString velocityMin = QStringLiteral("Min");
    QString velocityMax = QStringLiteral("Max");
    // The feedback: position (rad), velocity (rad/s), current (mA).
    QString position;
    QString velocity;
    QString current;
    // Why the last command was not sent (empty when it was).
    QString message;
    QString annotation;       // the chart's cursor readout
    bool cursorShown = false; // while the sample under the cursor is still charted
};

class ZoomTuningPresenter {
public:
    // The dialog's phase: what it asked the controller last.
    enum class Phase : std::uint8_t {
        New = 0,
        RangeFound = 1,   // Find Range sent
        RangeStepped = 2, // the range step sent
        ParamsAsked = 3,  // the parameter read sent
        ParamsHere = 4    // the parameters arrived
    };
    static constexpr double kMinVelocity = 30.0;
    static constexpr double kMaxVelocity = 100.0;
    static constexpr double kStartVelocity = 50.0;
    // Statuses of a ready lens, with the parameters here, before the controls go live.
    static constexpr int kStatusesBeforeLive = 10;
    static inline const QString kNoVuvDevice = QStringLiteral("Error finding VUV USB Device!\n");
    static inline const QString kLogMoveNotSent =
        QStringLiteral("The zoom move was not sent, so nothing is logged.");

    // accessGranted tells whether engineering access has been granted (asked at each refresh).
    ZoomTuningPresenter(CommandPort& port, std::function<bool()> accessGranted);

    const ZoomTuningScreen& Screen() const { return screen_; }
    const ZoomLivePlot& Plot() const { return plot_; }
    Phase CurrentPhase() const { return phase_; }
    bool LoggingWanted() const { return loggingWanted_; }
    // The parameters last read from the controller (or kept from an earlier opening).
    const records::ZoomParams& Params() const { return params_; }
    void SetParams(const records::ZoomParams& params) { params_ = params; }

    // Every machine status while the dialog is open.
    void OnStatus(const link::MachineStatus& status);
    void OnZoomStatus(std::uint8_t state, const std::array<float, 3>& feedback);
    // A parameter reply while the dialog is open. True when the dialog is to open the settings
    // grid with Params(): the values are not all 0.
    bool OnZoomParams(const records::ZoomParams& params);
    // The settings grid closed; with OK and a non-empty mask the edited values are written.
    void SettingsClosed(bool accepted, const records::ZoomParams& values,
                        std::uint32_t changedRows);
    // Engineering access may have changed.
    void RefreshAccess();

    // Controls.
    void PositionTextEdited(const QString& text) { screen_.positionCommand = text; }
    void VelocityTextEdited(const QString& text) { screen_.velocityCommand = text; }
    // A slider's value once an interaction ended: a drag released, a click on the groove, a
    // key or wheel step.
    void PositionSliderReleased(int value);
    void VelocitySliderReleased(int value);
    void PositionEntered();
    void VelocityEntered();
    // Moves to the two commanded values (clamped as Enter clamps them); false when an edit does
    // not hold a number or the controller refused. Start, Stop, Find Range, Load Params and Save
    // Params say in the screen's message why a command was not sent.
    bool Start();
    // As Start, for a logged move: nothing when the move was sent and the logger is to start.
    // The logger runs only with the lens's own USB device, so without it nothing is sent; a move
    // that was not sent starts no log (it would wait for a move that never comes). The message
    // says why.
    std::optional<QString> StartAndLog(bool vuvDeviceOpen);
    bool Stop();
    bool FindRange();
    // Reads the parameters again; the grid opens when they arrive.
    void Settings();
    bool LoadParams();
    bool SaveParams();
    // The pointer over the chart at x (in sample numbers).
    void CursorMoved(double x);

private:
    double MinPosition() const;
    double MaxPosition() const;
    void GoLive(double position);
    void ShowNotLive();
    void ShowLimits();
    void ShowFeedback(const std::array<float, 3>& feedback);
    bool Report(bool sent, const QString& command);
    void NextRequest();
    int PositionSliderFor(double position) const;
    static int VelocitySliderFor(double velocity);

    CommandPort& port_;
    std::function<bool()> accessGranted_;
    records::ZoomParams params_{};
    ZoomLivePlot plot_;
    ZoomTuningScreen screen_;
    Phase phase_ = Phase::New;
    bool live_ = false;
    bool loggingWanted_ = false;
    bool paramsRequested_ = false;
    int statusCount_ = 0;
    std::int64_t cursorSlot_ = 0;
};

} // namespace velmora::machine
