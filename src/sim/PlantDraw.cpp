#include "sim/PlantDraw.h"

#include <cmath>
#include <random>

namespace velmora::sim {
namespace {
// The 32-bit Mersenne Twister's sequence is fixed by the standard; its distributions are not,
// so the draw maps the raw words itself.
double Draw(std::mt19937& rng, FactorRange range) {
    const double unit = static_cast<double>(rng()) / 4294967295.0;
    return range.low * std::exp(unit * std::log(range.high / range.low));
}
} // namespace

std::array<PlantFactors, 3> DrawPlants(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::array<PlantFactors, 3> plants{};
    for (PlantFactors& p : plants) {
        p.mass = Draw(rng, kDrawnMass);
        p.stiffness = Draw(rng, kDrawnStiffness);
        p.friction = Draw(rng, kDrawnFriction);
        p.damping = Draw(rng, kDrawnDamping);
    }
    return plants;
}

} // namespace velmora::sim
