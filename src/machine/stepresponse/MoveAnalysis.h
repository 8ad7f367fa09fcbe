#pragma once

// The Tuning view's measurement of its test moves: while a move the view commanded (a Go, the
// legs of its cycle) is awaited or under way, the servo sampler reads the selected axis at the
// servo rate on its own thread; the owner drains it on every tick of the view, the records are
// cut into the legs of the commanded moves, and the figures of the last leg become the texts of
// the Step Response group. The sampler stops when no move is awaited.

#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/ServoSampler.h"
#include "machine/stepresponse/StepFiguresText.h"

#include <array>
#include <optional>
#include <vector>

namespace velmora::machine {

// A measured move of the view: its figures and its position error over its leg.
struct MeasuredMove {
    int axis = 0;
    StepFigures figures;
    // LinPosErr (counts) of every record of the leg, at ms after the command start.
    std::vector<double> errorMs;
    std::vector<double> errorCounts;
};

class MoveAnalysis {
public:
    explicit MoveAnalysis(ServoSampler::ReadSample read) : sampler_(std::move(read)) {}

    // The selected axis: a capture of another axis ends and the figures are cleared.
    void SetAxis(int axis);
    // The settling band (counts): the axis's uiSettleCountWindow.
    void SetBand(std::uint32_t band) { capture_.SetBand(band); }
    // The view sent a move of the selected axis to target (counts).
    void Commanded(std::optional<std::int32_t> target);
    // Whether the view cycles the selected axis.
    void SetCycling(bool cycling);
    // The selected axis faulted: a leg under way ends as it is.
    void Faulted();
    // Forgets the figures (the link went down and came back).
    void Clear();
    // The selected axis is seen moving: when no move of the view is awaited or under way (Find
    // Volume, a fault clearing, a jog, another program's move), the figures shown are of no move
    // it made and give way to "-". True when the figures changed.
    bool SeenMoving();

    // One tick of the view: takes what the sampler read. True when the figures changed.
    bool Poll();

    const std::optional<StepFigures>& Latest() const { return latest_; }
    // The moves measured since the last call, oldest first; at most kMeasuredKept, the newest.
    std::vector<MeasuredMove> TakeMeasured();
    static constexpr std::size_t kMeasuredKept = 16;
    std::array<QString, kStepFigureFields> Texts() const { return StepFigureTexts(latest_); }
    const ServoSampler& Sampler() const { return sampler_; }

private:
    // Starts the sampler when records are wanted, stops it when not.
    void FollowWanted();
    // The figures of a finished leg; true when it had any.
    bool Measure(const CapturedLeg& leg);

    ServoSampler sampler_;
    MoveCapture capture_;
    int axis_ = 0;
    std::optional<StepFigures> latest_;
    std::vector<MeasuredMove> measured_;
    std::vector<records::AxisTuningSample> batch_;
};

} // namespace velmora::machine
