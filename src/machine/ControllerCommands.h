#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace velmora::machine {

// The controller commands the application-wide state and the shared fault handling send.
// The application implements it over the link's command builders; tests record the calls.
// Every command fails silently (returns false) while the link is down.
class ControllerCommands {
public:
    virtual ~ControllerCommands() = default;

    virtual bool setControlMode(const std::array<std::uint8_t, 3>& modes) = 0;
    virtual bool setMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) = 0;
    virtual bool probeSignal(std::uint16_t signal) = 0;
    // Reads the synchronization settings, sets them up for probe triggering and writes them.
    virtual bool prepareSyncForProbeTrigger() = 0;
    virtual bool readAllParameters() = 0;
    virtual bool readLeadCalibration() = 0;
    virtual bool readVolume() = 0;
    virtual bool volumeRoutine(std::uint8_t routine) = 0;
    virtual bool clearFaults() = 0;
    // A jog with zero velocity on every axis; it carries the probe trip block in force.
    virtual bool stopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) = 0;
};

} // namespace velmora::machine
