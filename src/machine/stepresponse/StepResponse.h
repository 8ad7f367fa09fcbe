#pragma once

// Step-response figures of one axis, measured from the plotted servo samples themselves: every
// move leg (the position command leaves rest and comes to rest at a new target) gives its rise
// time, overshoot, settling time and peak following error. The legs are found in the samples,
// so a Go and each leg of a cycle are measured alike, whatever the update period.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::machine {

// What the tracker reads of one plotted sample.
struct StepSample {
    double time = 0.0;          // s
    std::int32_t linPosCmd = 0; // linear counts
    std::int32_t linPosSrc = 0; // linear counts
    std::int32_t linPosErr = 0; // linear counts
    bool settled = false;       // loop flags, settled bit
};

struct StepResponse {
    double start = 0.0; // s: the last sample of the command at rest before it moved
    double end = 0.0;   // s: the last sample of the leg
    std::int32_t from = 0;
    std::int32_t target = 0;
    // 10 % to 90 % of the step (linear between samples); none when 90 % was never reached.
    std::optional<double> riseTime;
    // Beyond the target, in % of the step; 0 without overshoot.
    double overshootPercent = 0.0;
    // From start until LinPosSrc stays within the window of the target to the end of the leg;
    // none when the leg ended outside it.
    std::optional<double> settlingTime;
    std::int32_t peakError = 0; // largest |LinPosErr| of the leg, counts
    std::uint32_t window = 0;   // the following-error window it was settled against
};

class StepResponseTracker {
public:
    // The command counts as at rest when this many samples in a row hold the same value.
    static constexpr int kRestSamples = 3;
    // A leg still not settled after this many samples (five minutes of the plot's fastest
    // sampling: a jog, an axis that never settles) is no step and is not measured, so a tracker
    // that runs for days keeps no more than this.
    static constexpr std::size_t kMaxLegSamples = 15000;

    // errorWindow: the axis's uiFollowingErrWindow (counts).
    explicit StepResponseTracker(std::uint32_t errorWindow = 0) : window_(errorWindow) {}

    void SetWindow(std::uint32_t errorWindow) { window_ = errorWindow; }
    // Forgets every sample (a cleared plot, another axis).
    void Clear();
    // Forgets every sample and goes on from this one, the first after a gap (a fresh or frozen
    // plot): a sample the controller reports settled is the command at rest at once, so the leg
    // that leaves it next is measured whole; any other is only the first sample.
    void RestartFrom(const StepSample& sample);

    // Takes the next sample (times rising). A leg that this sample finishes comes back once:
    // it finishes when the controller reports it settled at its target, or when the command
    // leaves rest again.
    std::optional<StepResponse> Take(const StepSample& sample);
    // Ends the leg in progress with the samples so far (the end of a capture); none when the
    // command has not come to rest at a new target.
    std::optional<StepResponse> Finish();

private:
    StepResponse Measure() const;

    std::uint32_t window_;
    std::vector<StepSample> leg_; // from the last rest sample before the move
    std::optional<StepSample> last_;
    int sameCount_ = 0; // samples in a row with the last command value
    bool rest_ = false; // the command is at rest (at the leg's start or its target)
    bool moving_ = false;
};

// "Rise 12.3 ms  Overshoot 4.1 %  Settling 85 ms  Peak error 37 counts", with "Rise -" and
// "not settled" where a figure was not reached.
QString StepResponseText(const StepResponse& response);

} // namespace velmora::machine
