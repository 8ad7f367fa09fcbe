#include "sim/Thermometers.h"

#include <cmath>
#include <numbers>
#include <random>

namespace velmora::sim {
namespace {
// Resting temperatures: the board runs warmer than the motors.
constexpr std::array<double, Thermometers::kCount> kBase{24.5, 21.8, 22.1, 22.6};
// Steady rise per A² of motor current: a motor warms its own sensor, all of them the board.
constexpr double kMotorHeat = 0.6;
constexpr double kBoardHeat = 0.15;
// The ambient drift: two slow waves (periods of about 17 and 5 minutes) per sensor.
constexpr double kSlowPeriod = 1030.0;
constexpr double kFastPeriod = 290.0;
constexpr double kSlowAmplitude = 0.35;
constexpr double kFastAmplitude = 0.08;
// Sensor locations reported in the reply: board, X, Y, Z motor.
constexpr std::array<std::uint16_t, Thermometers::kCount> kLocation{0x10, 0x21, 0x22, 0x23};
} // namespace

Thermometers::Thermometers(std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * std::numbers::pi);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < kCount; ++i) {
        phase_[i] = angle(rng);
        // One-wire style identifiers: family code, six serial bytes, a check byte.
        identifier_[i][0] = 0x28;
        std::uint8_t check = 0x28;
        for (std::size_t b = 1; b < 7; ++b) {
            identifier_[i][b] = static_cast<std::uint8_t>(byte(rng));
            check ^= identifier_[i][b];
        }
        identifier_[i][7] = check;
        celsius_[i] = Ambient(i, 0.0);
    }
}

double Thermometers::Ambient(std::size_t sensor, double nowSeconds) const {
    const double w = 2.0 * std::numbers::pi;
    return kBase[sensor] +
           kSlowAmplitude * std::sin(w * nowSeconds / kSlowPeriod + phase_[sensor]) +
           kFastAmplitude * std::sin(w * nowSeconds / kFastPeriod + 2.0 * phase_[sensor]);
}

void Thermometers::Tick(double dt, double nowSeconds, const std::array<double, 3>& currents) {
    for (std::size_t i = 0; i < currents.size(); ++i) {
        squaredCurrent_[i] += currents[i] * currents[i] * dt;
    }
    pending_ += dt;
    if (pending_ < kUpdatePeriod) {
        return;
    }
    // Heat is the mean of I² over the time since the last update.
    std::array<double, 3> heat{};
    for (std::size_t i = 0; i < heat.size(); ++i) {
        heat[i] = squaredCurrent_[i] / pending_;
    }
    const double k = pending_ / (kTimeConstant + pending_);
    for (std::size_t i = 0; i < kCount; ++i) {
        const double rise =
            i == 0 ? kBoardHeat * (heat[0] + heat[1] + heat[2]) : kMotorHeat * heat[i - 1];
        celsius_[i] += k * (Ambient(i, nowSeconds) + rise - celsius_[i]);
    }
    squaredCurrent_ = {};
    pending_ = 0.0;
}

records::TemperatureSensors Thermometers::Reading() const {
    records::TemperatureSensors t;
    for (std::size_t i = 0; i < kCount; ++i) {
        t.sensors[i].celsius = static_cast<float>(celsius_[i]);
        t.sensors[i].location = kLocation[i];
        t.sensors[i].identifier = identifier_[i];
    }
    return t;
}

} // namespace velmora::sim
