/*
 * Turns excitation segments into a plant model by two linear regressions that share one loop: each
 * interior sample is smoothed into a set of terms, and that set adds one row to the mass balance
 * and one to the drive balance. Both systems are solved only after every segment has been read, so
 * the segments pool their evidence. The coefficients are then checked for sign and converted into
 * the physical values of the model. On failure the result is empty and the reason is in the
 * caller's string, which success leaves untouched.
 */
#include "machine/autotune/PlantFit.h"

#include "machine/autotune/LeastSquares.h"

#include <array>
#include <cmath>
#include <numbers>

namespace velmora::machine::autotune {
namespace {
constexpr double kDt = static_cast<double>(kSeriesStepNs) * 1e-9;
// The smoothing window: a Hann window over 2 kHalfWidth + 1 samples (about 60 Hz wide).
constexpr std::size_t kHalfWidth = 8;
constexpr std::size_t kWidth = 2 * kHalfWidth + 1;
// Below this speed (mm/s) friction is taken as not sliding one way or the other.
constexpr double kSlidingSpeed = 1.0;
// Fewer smoothed samples than this is no measurement.
constexpr std::size_t kFewestSamples = 500;

// The angles run from 1/18 to 17/18 of a turn, so the zeros of the Hann curve fall just outside
// the window and all 17 samples carry weight. The middle one (i = 8) gets 1 before scaling, and
// the raw weights add up to 9.
std::array<double, kWidth> Window() {
    std::array<double, kWidth> w{};
    double sum = 0.0;
    for (std::size_t i = 0; i < kWidth; ++i) {
        w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i + 1) /
                                    static_cast<double>(kWidth + 1));
        sum += w[i];
    }
    // With weights that sum to 1 a constant signal passes unchanged, so the smoothed terms keep
    // their units.
    for (double& v : w) {
        v /= sum;
    }
    return w;
}

// The smoothed terms at one sample.
struct Terms {
    double current = 0.0;
    double motorAcc = 0.0;
    double carriageAcc = 0.0;
    double carriageVel = 0.0;
    double sliding = 0.0; // the sign of the carriage's motion, smoothed
    double windUp = 0.0;
    double windUpRate = 0.0;
};

// Reads samples k - 9 to k + 9, the window's half width plus one neighbour for the differences, so
// the caller must keep k that far from both ends.
Terms Smoothed(const Segment& s, std::size_t k, const std::array<double, kWidth>& w) {
    Terms t;
    for (std::size_t j = 0; j < kWidth; ++j) {
        const std::size_t i = k + j - kHalfWidth;
        const double v = (s.carriage[i + 1] - s.carriage[i - 1]) / (2.0 * kDt);
        t.current += w[j] * s.current[i];
        t.motorAcc += w[j] * (s.motor[i + 1] - 2.0 * s.motor[i] + s.motor[i - 1]) / (kDt * kDt);
        t.carriageAcc +=
            w[j] * (s.carriage[i + 1] - 2.0 * s.carriage[i] + s.carriage[i - 1]) / (kDt * kDt);
        t.carriageVel += w[j] * v;
        // The sign is taken at each sample before smoothing. The balance is linear in this term,
        // so it survives the averaging, whereas the sign of an averaged speed would be another
        // quantity near a reversal. The result lies in -1..1.
        t.sliding += w[j] * (v > kSlidingSpeed ? 1.0 : v < -kSlidingSpeed ? -1.0 : 0.0);
        t.windUp += w[j] * s.windUp[i];
        t.windUpRate += w[j] * (s.windUp[i + 1] - s.windUp[i - 1]) / (2.0 * kDt);
    }
    return t;
}
} // namespace

std::optional<PlantFit> FitPlant(std::span<const Segment> segments, QString& why) {
    const auto window = Window();
    LeastSquares<4> mass;
    LeastSquares<4> drive;
    for (const Segment& s : segments) {
        if (s.Size() < kWidth + 2) {
            continue;
        }
        // The bounds match the reach of Smoothed: a segment of 19 samples gives exactly one row,
        // at k = 9.
        for (std::size_t k = kHalfWidth + 1; k + kHalfWidth + 1 < s.Size(); ++k) {
            const Terms t = Smoothed(s, k, window);
            mass.Add({t.motorAcc, t.carriageAcc, t.sliding, t.carriageVel}, t.current);
            // Friction has its own columns here too, so that it is not mistaken for spring or
            // damping force; only the first two coefficients are used below.
            drive.Add({t.windUp, t.windUpRate, t.sliding, t.carriageVel}, t.carriageAcc);
        }
    }
    if (mass.Rows() < kFewestSamples) {
        why = QStringLiteral("too few samples to fit (%1)").arg(mass.Rows());
        return std::nullopt;
    }
    const auto m = mass.Solve();
    const auto d = drive.Solve();
    if (!m || !d) {
        why = QStringLiteral("the moves did not tell the mass, friction and drive apart");
        return std::nullopt;
    }
    const auto& p = m->coefficients;
    const auto& q = d->coefficients;
    const double inverse = p[0] + p[1]; // A per (mm/s^2) of the whole mass
    // Written as negated comparisons so that a NaN is refused as well. With both parts of the mass
    // positive, the motor's share lies strictly between 0 and 1, and the square root below has a
    // positive argument.
    if (!(inverse > 0.0) || !(p[0] > 0.0) || !(p[1] > 0.0) || !(q[0] > 0.0)) {
        why = QStringLiteral("the fit is no machine (mass %1 + %2, spring %3)")
                  .arg(p[0])
                  .arg(p[1])
                  .arg(q[0]);
        return std::nullopt;
    }
    PlantFit fit;
    // For example p[0] = 0.0001 and p[1] = 0.0003 give 2500 mm/s^2 per A and a motor share of
    // 0.25; a friction coefficient p[2] of 0.2 A then becomes 500 mm/s^2.
    fit.model.accelPerAmp = 1.0 / inverse;
    fit.model.motorShare = p[0] / inverse;
    const double omega = std::sqrt(q[0]);
    fit.model.swingHz = omega / (2.0 * std::numbers::pi);
    // q[1] is 2 zeta omega, hence the division. Noise can push a small damping or friction below
    // zero, and these are clamped rather than refused.
    fit.model.swingDamping = std::max(0.0, q[1] / (2.0 * omega));
    fit.model.coulomb = std::max(0.0, p[2] / inverse);
    fit.model.viscous = std::max(0.0, p[3] / inverse);
    fit.massExplained = m->explained;
    fit.driveExplained = d->explained;
    fit.samples = mass.Rows();
    return fit;
}

} // namespace velmora::machine::autotune
