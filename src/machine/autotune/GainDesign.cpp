/*
 * Searches a grid of Kvp and Kpp for the highest Kpp at which both loops keep the preset's limits
 * on the fitted model. DesignGains walks Kvp upwards, has Candidate derive the other gains, drops
 * a Kvp whose velocity loop misses the limits and bisects Kpp on the rest. Evaluate measures both
 * loops for gains handed to it. No state is kept between calls.
 */
#include "machine/autotune/GainDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::machine::autotune {
namespace {
// The search grid, geometric.
constexpr double kLowestKvp = 5.0;
constexpr double kHighestKvp = 800.0;
constexpr int kKvpSteps = 28;
constexpr double kLowestKpp = 0.5;
constexpr double kHighestKpp = 200.0;
constexpr int kKppSteps = 40;
// The integrators' corners as shares of their loop's bandwidth, the filter's as a multiple.
constexpr double kVelocityIntegrator = 0.2;
constexpr double kPositionIntegrator = 0.1;
constexpr double kFilterOverBandwidth = 10.0;
constexpr double kLowestFilterHz = 400.0;
constexpr double kHighestFilterHz = 1000.0;
// The velocity loop's bandwidth is at least this many times the position loop's around it.
constexpr double kCascade = 4.0;

// Steps grow by a constant ratio: i = 0 gives low and i = steps - 1 gives high, so Kvp rises about
// 21% a step and Kpp about 17%. steps must be at least 2, or the exponent divides by zero.
double GridValue(double low, double high, int steps, int i) {
    return low * std::pow(high / low, static_cast<double>(i) / static_cast<double>(steps - 1));
}

// Derives every other gain from Kvp, Kpp and the model. With accelPerAmp 500 and Kvp 200 the
// bandwidth is 500 rad/s, Kvi 100 and the filter 796 Hz; at Kvp 50 the filter would be 199 Hz and
// the clamp raises it to 400.
TunedGains Candidate(const PlantModel& model, double kvp, double kpp) {
    TunedGains g;
    const double velocityBandwidth = kGainRadPerS * kvp * model.accelPerAmp / kRatedAccelPerAmp;
    g.kvp = kvp;
    g.kvi = kVelocityIntegrator * velocityBandwidth;
    g.lpfHz = static_cast<std::uint32_t>(
        std::lround(std::clamp(kFilterOverBandwidth * velocityBandwidth / (2.0 * std::numbers::pi),
                               kLowestFilterHz, kHighestFilterHz)));
    g.kpp = kpp;
    g.kpi = kPositionIntegrator * kGainRadPerS * kpp;
    g.kvff = 1.0;
    // An axis that gains 1000 mm/s^2 per amp needs half the rated current, so this becomes 0.5.
    g.kaff = kRatedAccelPerAmp / model.accelPerAmp;
    return g;
}
} // namespace

MarginLimits LimitsOf(TunePreset preset) {
    switch (preset) {
    case TunePreset::Gentle:
        return {60.0, 10.0, 1.0, 4.5};
    case TunePreset::Standard:
        return {50.0, 8.0, 2.0, 5.5};
    case TunePreset::Stiff:
        break;
    }
    return {45.0, 6.0, 3.0, 6.0};
}

QString PresetName(TunePreset preset) {
    switch (preset) {
    case TunePreset::Gentle:
        return QStringLiteral("gentle");
    case TunePreset::Standard:
        return QStringLiteral("standard");
    case TunePreset::Stiff:
        break;
    }
    return QStringLiteral("stiff");
}

std::optional<TunePreset> PresetNamed(const QString& name) {
    for (const TunePreset p : {TunePreset::Gentle, TunePreset::Standard, TunePreset::Stiff}) {
        if (name.compare(PresetName(p), Qt::CaseInsensitive) == 0) {
            return p;
        }
    }
    return std::nullopt;
}

Design Evaluate(const PlantModel& model, const TunedGains& gains) {
    return {gains, MarginsOf([&](Complex s) { return VelocityOpenLoop(model, gains, s); }),
            MarginsOf([&](Complex s) { return PositionOpenLoop(model, gains, s); })};
}

std::optional<Design> DesignGains(const PlantModel& model, TunePreset preset) {
    const MarginLimits limits = LimitsOf(preset);
    const auto focus = ResonancesHz(model);
    std::optional<Design> best;
    for (int i = 0; i < kKvpSteps; ++i) {
        const double kvp = GridValue(kLowestKvp, kHighestKvp, kKvpSteps, i);
        // The velocity loop reads only Kvp, Kvi and the filter, so the lowest Kpp is a placeholder
        // and one check serves every Kpp tried on this Kvp.
        TunedGains gains = Candidate(model, kvp, kLowestKpp);
        const Margins velocity =
            MarginsOf([&](Complex s) { return VelocityOpenLoop(model, gains, s); }, focus);
        const double velocityBandwidth = kGainRadPerS * kvp * model.accelPerAmp / kRatedAccelPerAmp;
        if (!Meets(velocity, limits)) {
            continue;
        }
        // The stiffest position loop on this velocity loop within the cascade rule, found by
        // bisection: a stiffer position loop only loses margin (its gain grows at every
        // frequency).
        int low = -1; // the stiffest grid step known to keep the margins
        int high = kKppSteps;
        // high is the first step ruled out. At a bandwidth of 250 rad/s Kpp may reach 25, so high
        // stops at 26 (step 25 is about 23.3). At 0 the bisection is skipped and this Kvp yields
        // nothing.
        while (high > 0 &&
               kGainRadPerS * GridValue(kLowestKpp, kHighestKpp, kKppSteps, high - 1) * kCascade >
                   velocityBandwidth) {
            --high;
        }
        std::optional<Design> found;
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            gains = Candidate(model, kvp, GridValue(kLowestKpp, kHighestKpp, kKppSteps, mid));
            const Margins position =
                MarginsOf([&](Complex s) { return PositionOpenLoop(model, gains, s); }, focus);
            if (Meets(position, limits)) {
                low = mid;
                found = Design{gains, velocity, position};
            } else {
                high = mid;
            }
        }
        // Strictly greater, so when several Kvp reach the same Kpp step the lowest Kvp stays.
        if (found && (!best || found->gains.kpp > best->gains.kpp)) {
            best = found;
        }
    }
    return best;
}

} // namespace velmora::machine::autotune
