#pragma once

// Mechanics drawn at random for the three axes, so that a tuner meets machines it has not seen:
// each factor of the factory's mechanics is drawn evenly on a logarithmic scale between its
// bounds (a mass of 0.5 is as likely as one of 2), from a seed, the same on every platform.

#include "sim/DriveTrain.h"

#include <array>
#include <cstdint>

namespace velmora::sim {

struct FactorRange {
    double low = 1.0;
    double high = 1.0;
};

inline constexpr FactorRange kDrawnMass{0.5, 3.0};
inline constexpr FactorRange kDrawnStiffness{0.3, 3.0};
inline constexpr FactorRange kDrawnFriction{0.3, 3.0};
inline constexpr FactorRange kDrawnDamping{0.5, 2.0};

// The factors a control command or a program may set: beyond these the simulated drive is no
// longer a machine (a stiffness of 100 rings at 180 Hz, near the servo rate).
inline constexpr FactorRange kSettableFactor{0.1, 10.0};

std::array<PlantFactors, 3> DrawPlants(std::uint32_t seed);

} // namespace velmora::sim
