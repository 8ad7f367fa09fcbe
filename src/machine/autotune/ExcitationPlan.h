#pragma once

// The moves that excite an axis for the fit, all inside the travel window the engineer set: a
// first gentle leg to the window's far end (its wind-up and current per acceleration tell how
// hard the rest may push), then legs between the two ends and short legs near one end at
// several speeds and accelerations, so the records hold slow and fast motion both ways and the
// drive's swing after every sudden change of acceleration. Every target lies at least kInset of
// the window inside it.

#include <vector>

namespace velmora::machine::autotune {

struct TravelWindow {
    double low = 0.0; // mm
    double high = 0.0;
};

// The share of the window's width kept clear at each end, and its least (mm).
inline constexpr double kInsetShare = 0.05;
inline constexpr double kLeastInset = 0.2;
// The least travel between the usable ends that measures anything (mm).
inline constexpr double kLeastTravel = 5.0;

struct PlannedLeg {
    double target = 0.0;       // mm
    double speed = 0.0;        // mm/s
    double acceleration = 0.0; // mm/s^2
};

// The window's usable ends (the inset taken off).
TravelWindow UsableEnds(const TravelWindow& window);

// The first leg from where the axis stands: to the usable end farther away, at half the speed
// and a quarter of the acceleration allowed.
PlannedLeg FirstLeg(double from, const TravelWindow& window, double speed, double acceleration);

// The legs after the first, from the end it reached, at the speed and acceleration allowed.
std::vector<PlannedLeg> ExcitationLegs(double from, const TravelWindow& window, double speed,
                                       double acceleration);

} // namespace velmora::machine::autotune
