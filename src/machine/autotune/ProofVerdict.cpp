/*
 * Decides by a chain of early returns, so the first rule that applies supplies both the answer and
 * its wording. The new move is first held to its own requirements, and only then compared with the
 * old one.
 */
#include "machine/autotune/ProofVerdict.h"

#include <algorithm>
#include <cmath>

namespace velmora::machine::autotune {
namespace {
// Whole milliseconds: 0.1234 s reads as 123 ms, so two times that differ in the comparison can
// look equal in the text.
QString Ms(double seconds) {
    return QString::number(seconds * 1000.0, 'f', 0) + QStringLiteral(" ms");
}
} // namespace

Verdict JudgeProof(const StepFigures& before, const StepFigures& after, double currentLimit) {
    if (after.interrupted) {
        return {false, QStringLiteral("the new gains did not finish the test move")};
    }
    if (!after.settlingTime) {
        return {false, QStringLiteral("the new gains did not settle into the band")};
    }
    const double overshoot = std::max(0.0, after.overshootPercent.value_or(0.0));
    // The old gains' own overshoot widens the allowance: 8 % before permits 8 % now, while 3 %
    // before still permits 5 %.
    const double allowed =
        std::max(kAllowedOvershootPercent, before.overshootPercent.value_or(0.0));
    if (overshoot > allowed) {
        return {false, QStringLiteral("the new gains overshoot by %1 %")
                           .arg(QString::number(overshoot, 'f', 2))};
    }
    // Reaching the limit exactly already counts against the new gains.
    if (after.peakCurrent >= currentLimit) {
        return {false, QStringLiteral("the new gains reach the current limit (%1 A)")
                           .arg(QString::number(after.peakCurrent, 'f', 2))};
    }
    const QString settles = QStringLiteral("settles in %1").arg(Ms(*after.settlingTime));
    // This must come before the comparisons, which read the old settling time and need it to
    // exist.
    if (before.interrupted || !before.settlingTime) {
        return {true, settles + QStringLiteral(" where the old gains did not settle")};
    }
    if (*after.settlingTime < *before.settlingTime) {
        return {true, settles + QStringLiteral(" against %1").arg(Ms(*before.settlingTime))};
    }
    // Here the new gains are no faster. With an old time of 200 ms, up to about 220 ms is
    // accepted, provided the ringing is gone.
    if (before.ringing && !after.ringing &&
        *after.settlingTime <= kRingFreeSlack * *before.settlingTime) {
        return {true, settles + QStringLiteral(" without the old gains' ringing")};
    }
    return {false, QStringLiteral("the new gains settle in %1, the old ones in %2")
                       .arg(Ms(*after.settlingTime), Ms(*before.settlingTime))};
}

} // namespace velmora::machine::autotune
