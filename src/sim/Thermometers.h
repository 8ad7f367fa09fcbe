#pragma once

// The controller's four thermometers: one on the controller board and one on each motor. Each
// follows a first-order thermal model towards its ambient value plus the heat of the motor
// currents near it, and the ambient values wander slowly (a few tenths of a degree over many
// minutes), so the readings are never quite still and rise while the axes work hard.

#include "link/records/TemperatureSensors.h"

#include <array>
#include <cstdint>

namespace velmora::sim {

class Thermometers {
public:
    static constexpr std::size_t kCount = 4;
    // Time constant of a sensor's approach to its steady value, in seconds.
    static constexpr double kTimeConstant = 30.0;
    // The sensors are read this often (seconds); the currents between are averaged.
    static constexpr double kUpdatePeriod = 0.05;

    // seed chooses the sensors' identifiers and the phases of their drift.
    explicit Thermometers(std::uint32_t seed);

    // Runs dt seconds at machine time nowSeconds with the three motor currents (A).
    void Tick(double dt, double nowSeconds, const std::array<double, 3>& currents);

    // Celsius; sensor 0 is the controller board, 1 to 3 the X, Y and Z motors.
    const std::array<double, kCount>& Celsius() const { return celsius_; }
    // The 12/70 reply's entries: the four sensors first, the rest of the 20 empty.
    records::TemperatureSensors Reading() const;

private:
    double Ambient(std::size_t sensor, double nowSeconds) const;

    std::array<double, kCount> celsius_{};
    std::array<double, 3> squaredCurrent_{}; // A² x s since the last update
    double pending_ = 0.0;                   // s since the last update
    std::array<double, kCount> phase_{};
    std::array<std::array<std::uint8_t, 8>, kCount> identifier_{};
};

} // namespace velmora::sim
