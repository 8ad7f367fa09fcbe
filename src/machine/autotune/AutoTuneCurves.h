#pragma once

// The curves of an auto-tune report as the dialog draws them. The Bode plot runs over frequencies
// evenly spaced on a logarithmic scale and is addressed by their index: the motor's measured
// response (only where the excitation held enough current), the fitted model's and the velocity
// loop opened with the proposed gains, magnitude in dB and phase in degrees, with the gain
// crossover and the phase crossing of -180 degrees marked. The step responses are the proof
// moves' carriage positions from the first record of each move, old and new gains overlaid.

#include "machine/autotune/AutoTuner.h"
#include "machine/autotune/UniformSeries.h"

#include <QString>
#include <optional>
#include <vector>

namespace velmora::machine::autotune {

inline constexpr double kBodeLowHz = 1.0;
inline constexpr double kBodeHighHz = 250.0;
inline constexpr int kBodePoints = 80;
// A measured point is drawn when the current held at least this share of its strongest
// frequency's power.
inline constexpr double kLeastPowerShare = 1e-3;

// A point placed by its fractional index on the frequency grid.
struct GridPoint {
    double index = 0.0;
    double value = 0.0;
};

struct BodeCurves {
    std::vector<QString> labels; // "12.5 Hz", one per grid frequency
    std::vector<GridPoint> measuredDb;
    std::vector<GridPoint> measuredDeg;
    std::vector<double> modelDb; // one per grid frequency (empty without a fit)
    std::vector<double> modelDeg;
    std::vector<double> loopDb; // the velocity loop opened (empty without a design)
    std::vector<double> loopDeg;
    // The gain crossover at 0 dB, and where the phase sits there; the phase crossing at -180
    // degrees with the gain there.
    std::vector<GridPoint> marginMarksDb;
    std::vector<GridPoint> marginMarksDeg;
    QString marginText; // both loops' margins in words
};

struct StepCurve {
    std::vector<double> ms; // from the first record of the move
    std::vector<double> mm; // the carriage (linear scale)
};

struct StepCurves {
    StepCurve oldGains;
    StepCurve newGains;
    StepCurve command; // the new move's command
};

BodeCurves BodeOf(const TuneReport& report, const EncoderScale& scale);
StepCurves StepsOf(const TuneReport& report, const EncoderScale& scale);

} // namespace velmora::machine::autotune
