#pragma once

// The figures of one test move, measured from the servo records captured while it ran (about one
// a millisecond; the controller's time stamps are the time base). The leg starts with the last
// record of the command at rest before the move and ends where its capture ended: the axis
// settled and stayed so for a while, the next move started, the axis faulted or the capture ran
// out of time. Everything here is a pure function of those records, so a figure can always be
// checked against the capture it came from.

#include "link/records/AxisTuningSample.h"

#include <cstdint>
#include <optional>
#include <span>

namespace velmora::machine {

// Why a leg's capture ended.
enum class LegEnd : std::uint8_t {
    Settled,  // the axis settled and stayed settled for the capture's tail
    NextMove, // the command left rest again
    Fault,    // the axis faulted
    TimeUp,   // the capture's time ran out (or the capture was stopped)
};

// The error inside the band for less than this, to the end of the leg, is not yet settled: a
// ring passing through the band is not counted as settled.
inline constexpr double kSettleHoldSeconds = 0.1;
// The controller's Settled flag and the band agree when they settle within this of each other
// (the flag waits its own count of servo cycles inside its window).
inline constexpr double kSettleAgreementSeconds = 0.025;

struct Ringing {
    double frequencyHz = 0.0;
    // The error's amplitude one cycle on over the amplitude before, the mean over the ringing
    // seen: 1 is no decay, 0.5 halves every cycle.
    double decayPerCycle = 0.0;
    int halfCycles = 0; // lobes of the error beyond the band, less one
};

struct StepFigures {
    std::int32_t from = 0;     // LinPosCmd at rest before the move, counts
    std::int32_t target = 0;   // LinPosCmd at the end of the move, counts
    double commandStart = 0.0; // s, controller time of the last record before the command moved
    std::optional<double> commandEnd; // s, the first record with the command at its end
    std::uint32_t band = 0;           // the settling band used
    // The move did not finish: the axis faulted, or the command ended short of the target the
    // tool sent. Only the figures of the move so far are given then (the errors and the current).
    bool interrupted = false;
    LegEnd end = LegEnd::Settled;

    std::optional<double> moveTime; // s, command start to command end
    // s after the command end until the position error stays inside the band to the end of the
    // leg (at least kSettleHoldSeconds); none when it did not.
    std::optional<double> settlingTime;
    // s after the command end until the controller's Settled flag stays set; none when it did
    // not rise for good.
    std::optional<double> controllerSettled;
    // Beyond the target in the direction of the step (negative: it stopped short), counts and
    // % of the step.
    std::optional<std::int32_t> overshootCounts;
    std::optional<double> overshootPercent;
    // The error after the command end ringing beyond the band (at least three lobes); none when
    // it did not.
    std::optional<Ringing> ringing;
    // LinPosErr from command start to command end (to the end of the leg for an interrupted one).
    std::int32_t peakFollowingError = 0; // |counts|
    double rmsFollowingError = 0.0;      // counts
    double peakCurrent = 0.0;            // |A|, from command start to the end of the leg

    // The band and the controller's flag tell the same: both settled within
    // kSettleAgreementSeconds of each other, or neither.
    bool SettlingAgrees() const;
};

// The figures of a leg; none when the command never left rest in it (nothing moved). band: the
// settling band, counts either side of the target (the axis's uiSettleCountWindow or a band the
// engineer sets). commandedTarget: where the tool sent the axis (counts), when known; a command
// that ends more than a count away from it is an interrupted move.
std::optional<StepFigures> AnalyseStep(std::span<const records::AxisTuningSample> leg,
                                       std::uint32_t band, LegEnd end,
                                       std::optional<std::int32_t> commandedTarget = {});

} // namespace velmora::machine
