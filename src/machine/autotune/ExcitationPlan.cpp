#include "machine/autotune/ExcitationPlan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::machine::autotune {

TravelWindow UsableEnds(const TravelWindow& window) {
    const double inset = std::max(kLeastInset, kInsetShare * (window.high - window.low));
    return {window.low + inset, window.high - inset};
}

PlannedLeg FirstLeg(double from, const TravelWindow& window, double speed, double acceleration) {
    const TravelWindow ends = UsableEnds(window);
    const double target =
        std::abs(from - ends.low) >= std::abs(from - ends.high) ? ends.low : ends.high;
    return {target, speed / 2.0, acceleration / 4.0};
}

std::vector<PlannedLeg> ExcitationLegs(double from, const TravelWindow& window, double speed,
                                       double acceleration) {
    const TravelWindow ends = UsableEnds(window);
    const double mid = (ends.low + ends.high) / 2.0;
    const double far = from < mid ? ends.high : ends.low;
    const double near = from < mid ? ends.low : ends.high;
    // A short leg: an eighth of the usable width, from the near end inwards.
    const double shortLeg = near + (far - near) / 8.0;
    struct Shape {
        double speedShare;
        double accelerationShare;
    };
    // End to end both ways at three accelerations and two speeds, then short legs at full
    // acceleration (they spend their time speeding up and braking).
    constexpr std::array<Shape, 6> kLong{
        {{1.0, 0.5}, {1.0, 0.5}, {1.0, 1.0}, {1.0, 1.0}, {0.5, 1.0}, {0.5, 1.0}}};
    std::vector<PlannedLeg> legs;
    double at = from;
    for (const Shape& s : kLong) {
        at = at == far ? near : far;
        legs.push_back({at, speed * s.speedShare, acceleration * s.accelerationShare});
    }
    for (int i = 0; i < 4; ++i) {
        at = at == near ? shortLeg : near;
        legs.push_back({at, speed, acceleration});
    }
    return legs;
}

} // namespace velmora::machine::autotune
