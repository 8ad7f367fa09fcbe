/*
 * Drives the dialog from the zoom state in each status: state 1 charts the feedback, counts
 * towards going live and may send the next request, state 2 only charts, and state 0 ends live
 * operation. phase_ tells which request comes next, and paramsRequested_ holds requests back once
 * the parameter read is sent. What the dialog draws is written to screen_, and the command edits
 * are read back from there, so a move is sent from the text on screen. Report turns the port's
 * answer to a button's command into the message.
 */
#include "machine/zoom/ZoomTuningPresenter.h"

#include "machine/CommandPort.h"
#include "machine/testing/NumberFields.h"
#include "xml/NumberText.h"

#include <algorithm>
#include <cmath>

namespace velmora::machine {
namespace {
using Z = records::ZoomParams;

QString Fixed3(double value) {
    return FormatFixed(value, 3);
}

// The edits are read as C's atof reads them: a leading number, the rest ignored.
std::optional<double> LeadingNumber(const QString& text) {
    return xmlc::ParseDouble(text);
}
} // namespace

ZoomTuningPresenter::ZoomTuningPresenter(CommandPort& port, std::function<bool()> accessGranted)
    : port_(port), accessGranted_(std::move(accessGranted)) {
    RefreshAccess();
}

// Both limits are read from params_ on every call, so replacing the parameters changes the
// clamping and the slider scale at once.
double ZoomTuningPresenter::MinPosition() const {
    return params_.values[Z::SoftNegLimit];
}

double ZoomTuningPresenter::MaxPosition() const {
    return params_.values[Z::SoftPosLimit];
}

void ZoomTuningPresenter::RefreshAccess() {
    // An empty function counts as no access; calling it would throw.
    screen_.parameterButtons = accessGranted_ && accessGranted_();
}

void ZoomTuningPresenter::OnStatus(const link::MachineStatus& status) {
    OnZoomStatus(status.zoomState, status.zoomFeedback);
}

void ZoomTuningPresenter::OnZoomStatus(std::uint8_t state, const std::array<float, 3>& feedback) {
    switch (state) {
    case 0:
        // Only the end of live operation resets the count. The phase is kept, so with the
        // parameters still here ten more state 1 statuses can bring the controls back.
        if (live_) {
            statusCount_ = 0;
            live_ = false;
            ShowNotLive();
        }
        return;
    case 1: {
        ShowFeedback(feedback);
        // Holds the count before this status: it is 9 at the tenth, which is why the test below
        // subtracts 1.
        const int before = statusCount_++;
        // At the tenth status or any later one: parameters that arrive late must not leave the
        // dialog dead for good.
        if (phase_ == Phase::ParamsHere && !live_ && !loggingWanted_ &&
            before >= kStatusesBeforeLive - 1) {
            GoLive(feedback[0]);
        }
        // Runs after GoLive because NextRequest looks at live_.
        if (!paramsRequested_) {
            NextRequest();
        }
        // Cleared after the test above, so the first state 1 status following state 2 cannot go
        // live; the next one can.
        loggingWanted_ = false;
        return;
    }
    case 2:
        ShowFeedback(feedback);
        loggingWanted_ = true;
        return;
    default:
        return;
    }
}

// Sends at most one request per call: from New, one status sends the range step and the next the
// parameter read. If the port refuses, the phase stays as it is and a later state 1 status tries
// again.
void ZoomTuningPresenter::NextRequest() {
    bool step = false;
    switch (phase_) {
    case Phase::New:
        step = true;
        break;
    case Phase::RangeFound:
        // After Find Range a live dialog waits here until state 0 has ended live operation.
        step = !live_;
        break;
    case Phase::RangeStepped:
        if (port_.RequestZoomParams()) {
            phase_ = Phase::ParamsAsked;
            paramsRequested_ = true;
        }
        return;
    case Phase::ParamsHere:
        // Reached when Settings() has cleared paramsRequested_: a live dialog goes through the
        // range step and the read again to get a new reply.
        step = live_;
        break;
    case Phase::ParamsAsked:
        return;
    }
    if (step && port_.ZoomRangeStep()) {
        phase_ = Phase::RangeStepped;
    }
}

bool ZoomTuningPresenter::OnZoomParams(const records::ZoomParams& params) {
    // A reply of zeros is dropped before anything changes, so the phase and the earlier parameters
    // stay.
    if (std::ranges::all_of(params.values, [](float v) { return v == 0.0F; })) {
        return false;
    }
    phase_ = Phase::ParamsHere;
    params_ = params;
    if (live_) {
        ShowLimits();
    }
    return true;
}

void ZoomTuningPresenter::SettingsClosed(bool accepted, const records::ZoomParams& values,
                                         std::uint32_t changedRows) {
    if (!accepted || changedRows == 0) {
        return;
    }
    // The edited values take effect for clamping and slider scaling here, without waiting for a
    // parameter reply.
    params_ = values;
    port_.WriteZoomParams(changedRows, values);
    if (live_) {
        ShowLimits();
    }
}

void ZoomTuningPresenter::ShowFeedback(const std::array<float, 3>& feedback) {
    screen_.position = Fixed3(feedback[0]);
    screen_.velocity = Fixed3(feedback[1]);
    // Scaled once for both the text and the chart: a feedback of 0.25 shows as 250.000.
    const double milliamps = static_cast<double>(feedback[2]) * 1000.0;
    screen_.current = Fixed3(milliamps);
    plot_.Add({feedback[0], feedback[1], milliamps});
    // Each new sample can scroll the chart, so the cursor's visibility is judged here as well as
    // in CursorMoved.
    screen_.cursorShown = static_cast<std::int64_t>(plot_.Samples()) <
                          cursorSlot_ + static_cast<std::int64_t>(ZoomLivePlot::kPoints);
}

void ZoomTuningPresenter::GoLive(double position) {
    live_ = true;
    screen_.live = true;
    screen_.positionSlider = PositionSliderFor(position);
    // The command starts at the lens's present position, so Start without an edit asks for no
    // other place unless the limits clamp it.
    screen_.positionCommand = Fixed3(position);
    screen_.velocitySlider = VelocitySliderFor(kStartVelocity);
    screen_.velocityCommand = Fixed3(kStartVelocity);
    ShowLimits();
}

void ZoomTuningPresenter::ShowLimits() {
    screen_.positionMin = Fixed3(MinPosition());
    screen_.positionMax = Fixed3(MaxPosition());
    screen_.velocityMin = Fixed3(kMinVelocity);
    screen_.velocityMax = Fixed3(kMaxVelocity);
}

// Only the controls go back to their idle texts; the feedback, the chart and the message stay.
void ZoomTuningPresenter::ShowNotLive() {
    screen_.live = false;
    screen_.positionCommand = QStringLiteral("N/A");
    screen_.velocityCommand = QStringLiteral("N/A");
    screen_.positionMin = QStringLiteral("Min");
    screen_.positionMax = QStringLiteral("Max");
    screen_.velocityMin = QStringLiteral("Min");
    screen_.velocityMax = QStringLiteral("Max");
    screen_.positionSlider = 0;
    screen_.velocitySlider = 0;
}

int ZoomTuningPresenter::PositionSliderFor(double position) const {
    const double span = MaxPosition() - MinPosition();
    // Equal limits, as with parameters that are still all 0, would otherwise divide by zero.
    if (span == 0.0) {
        return 0;
    }
    // With limits -2 and 2, position 1 gives 3 * 100 / 4 = 75. A position outside the limits stops
    // at an end of the slider.
    return std::clamp(static_cast<int>((position - MinPosition()) * 100.0 / span), 0, 100);
}

int ZoomTuningPresenter::VelocitySliderFor(double velocity) {
    // The fraction is cut off: the start velocity 50 gives 20 * 100 / 70 = 28.57, so 28.
    return static_cast<int>((velocity - kMinVelocity) * 100.0 / (kMaxVelocity - kMinVelocity));
}

void ZoomTuningPresenter::PositionSliderReleased(int value) {
    // The reverse of PositionSliderFor: with limits -2 and 2, value 75 gives 1.000. This only
    // fills the edit; nothing is sent until Start.
    const double position = MinPosition() + (MaxPosition() - MinPosition()) * value / 100.0;
    screen_.positionSlider = value;
    screen_.positionCommand = Fixed3(position);
}

void ZoomTuningPresenter::VelocitySliderReleased(int value) {
    screen_.velocitySlider = value;
    screen_.velocityCommand = Fixed3(value * (kMaxVelocity - kMinVelocity) / 100.0 + kMinVelocity);
}

void ZoomTuningPresenter::PositionEntered() {
    const double typed = LeadingNumber(screen_.positionCommand).value_or(0.0);
    // Sorted first because std::clamp requires its lower bound not to exceed the upper one, and
    // the parameters may hold the limits in either order.
    const double low = std::min(MinPosition(), MaxPosition());
    const double high = std::max(MinPosition(), MaxPosition());
    const double position = std::clamp(typed, low, high);
    // A value within the limits keeps the user's own text: 1.5 is not rewritten as 1.500.
    if (position != typed) {
        screen_.positionCommand = Fixed3(position);
    }
    screen_.positionSlider = PositionSliderFor(position);
}

void ZoomTuningPresenter::VelocityEntered() {
    const double typed = LeadingNumber(screen_.velocityCommand).value_or(0.0);
    // A typed 120 becomes 100.000 with the slider at 100; text without a number reads as 0 and
    // becomes 30.000.
    const double velocity = std::clamp(typed, kMinVelocity, kMaxVelocity);
    if (velocity != typed) {
        screen_.velocityCommand = Fixed3(velocity);
    }
    screen_.velocitySlider = VelocitySliderFor(velocity);
}

bool ZoomTuningPresenter::Report(bool sent, const QString& command) {
    // A command that was sent also clears the message an earlier one left.
    screen_.message =
        sent ? QString()
             : QStringLiteral("%1 was not sent: the controller did not take the command.")
                   .arg(command);
    return sent;
}

bool ZoomTuningPresenter::Start() {
    if (!live_) {
        return false;
    }
    // Both edits are checked before either is clamped, because PositionEntered and VelocityEntered
    // would read a missing number as 0 and the move would go to a place nobody typed. The
    // dereferences in the ZoomMove call rely on this check.
    for (const auto& [text, title] :
         {std::pair{&screen_.positionCommand, QStringLiteral("Zoom Motor Position (Command)")},
          std::pair{&screen_.velocityCommand, QStringLiteral("Zoom Motor Velocity (Command)")}}) {
        if (!LeadingNumber(*text)) {
            screen_.message =
                QStringLiteral("The zoom move was not sent: %1 \"%2\" is not a number.")
                    .arg(title, *text);
            return false;
        }
    }
    PositionEntered();
    VelocityEntered();
    // The clamped values, as the edits now show them: the lens never gets a target outside
    // its software limits or a speed outside the sliders' range.
    return Report(port_.ZoomMove(static_cast<float>(*LeadingNumber(screen_.positionCommand)),
                                 static_cast<float>(*LeadingNumber(screen_.velocityCommand))),
                  QStringLiteral("The zoom move"));
}

std::optional<QString> ZoomTuningPresenter::StartAndLog(bool vuvDeviceOpen) {
    if (!vuvDeviceOpen) {
        return kNoVuvDevice;
    }
    if (!Start()) {
        return kLogMoveNotSent;
    }
    return std::nullopt;
}

bool ZoomTuningPresenter::Stop() {
    return Report(port_.ZoomStop(), QStringLiteral("Stop"));
}

bool ZoomTuningPresenter::FindRange() {
    if (!Report(port_.ZoomFindRange(), QStringLiteral("Find Range"))) {
        return false;
    }
    // Only an accepted command restarts the sequence; a refused one leaves the phase and the
    // request flag alone.
    phase_ = Phase::RangeFound;
    paramsRequested_ = false;
    return true;
}

void ZoomTuningPresenter::Settings() {
    // Sends nothing itself: a later state 1 status finds the flag cleared and calls NextRequest.
    paramsRequested_ = false;
}

bool ZoomTuningPresenter::LoadParams() {
    return Report(port_.LoadZoomParams(), QStringLiteral("Load Params"));
}

bool ZoomTuningPresenter::SaveParams() {
    return Report(port_.SaveZoomParams(), QStringLiteral("Save Params"));
}

void ZoomTuningPresenter::CursorMoved(double x) {
    // Rounds to the nearest sample number: 7.4 gives 7, 7.5 gives 8. Results of 0 or less leave
    // the cursor where it was.
    const auto k = static_cast<std::int64_t>(std::trunc(x + 0.5));
    if (k <= 0) {
        return;
    }
    cursorSlot_ = k;
    screen_.cursorShown = static_cast<std::int64_t>(plot_.Samples()) <
                          cursorSlot_ + static_cast<std::int64_t>(ZoomLivePlot::kPoints);
    const auto values = plot_.At(k);
    // The cursor has moved by now, but the annotation keeps its last text when no sample is stored
    // at k.
    if (!values) {
        return;
    }
    screen_.annotation = QStringLiteral("Pos Fdbk: ") + Fixed3((*values)[0]) +
                         QStringLiteral("    Vel Fdbk: ") + Fixed3((*values)[1]) +
                         QStringLiteral("    Current: ") + Fixed3((*values)[2]) +
                         QStringLiteral("    ");
}

} // namespace velmora::machine
