#pragma once

// Whether the proposed gains did better than the gains they would replace on the same test move,
// from the step figures of both moves, with the reason in words. The new gains must finish the
// move, settle into the band, stay within the overshoot allowed and below the amplifier's
// current limit, and then settle sooner than the old ones, or at least as soon (within
// kRingFreeSlack) where they end a ringing the old ones had.

#include "machine/stepresponse/StepAnalysis.h"

#include <QString>

namespace velmora::machine::autotune {

inline constexpr double kAllowedOvershootPercent = 5.0;
inline constexpr double kRingFreeSlack = 1.1;

struct Verdict {
    bool better = false;
    QString reason;
};

Verdict JudgeProof(const StepFigures& before, const StepFigures& after, double currentLimit);

} // namespace velmora::machine::autotune
