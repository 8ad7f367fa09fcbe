#pragma once

// One servo axis of the simulated machine: its trajectory generator, the position loop on the
// linear scale and the velocity loop on the motor, driven by the tuning record it holds, and the
// drive train (motor, compliant screw, carriage) that the loops drive. Because the loops are run
// rather than the trajectory copied to the feedback, a badly tuned axis lags, overshoots, rings
// at the drive's resonance or trips its windows, and the live servo record reports the loops'
// own signals.

#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"
#include "link/records/AxisTuningSample.h"
#include "sim/DriveTrain.h"
#include "sim/Trajectory.h"

#include <cstdint>
#include <functional>

namespace velmora::sim {

enum class AxisFault : std::uint16_t {
    EncoderError = 1U << 4,
    Runaway = 1U << 5,
    Overcurrent = 1U << 7,
    Stall = 1U << 8,
    Following = 1U << 9,
    Synchronization = 1U << 10,
    PosLimit = 1U << 12,
    NegLimit = 1U << 13,
    PwmDisable = 1U << 15,
};

enum class AxisControlMode : std::uint8_t { Velocity = 1, Position = 2 };

class ServoAxis {
public:
    // Servo ticks per second of machine time.
    static constexpr double kTickRate = 2000.0;
    static constexpr double kTickSeconds = 1.0 / kTickRate;
    // The window value the tool writes to switch a fault check off until the next restart.
    static constexpr std::uint32_t kWindowDisabled = 0x3FFFFFFF;

    // Travel of the stage in mm; leaving it trips the limit switches.
    ServoAxis(double travelMin, double travelMax);

    void Configure(const config::AxisDefineParams& define, const config::AxisTuningParams& tuning);
    void SetControlMode(AxisControlMode mode) { mode_ = mode; }
    // The mechanics, as factors of the factory's (they survive a restart: they are the machine).
    void SetPlant(const PlantFactors& factors) { drive_.SetFactors(factors); }
    const PlantFactors& Plant() const { return drive_.Factors(); }

    // Drive power: an axis without it coasts and keeps its faults.
    void Enable();
    void Disable();
    bool DriveOn() const { return driveOn_; }

    bool MoveTo(double targetMm, const ProfileLimits& limits);
    bool Jog(double velocityMm, const ProfileLimits& limits);
    void Stop();

    void Fault(AxisFault fault);
    void ClearFaults();
    std::uint16_t Faults() const { return faults_; }

    // One servo tick. indexPassed is called with the linear count of every encoder index mark
    // the stage crosses during the tick.
    void Tick(std::int64_t timeNs, const std::function<void(std::int32_t)>& indexPassed);

    // The carriage as the linear scale reads it, the motor's speed as the rotary encoder does.
    double PositionMm() const { return drive_.CarriagePosition(); }
    double VelocityMm() const { return drive_.MotorVelocity(); }
    double Current() const { return current_; }
    std::int32_t PositionCounts() const;
    double TravelMin() const { return travelMin_; }
    double TravelMax() const { return travelMax_; }
    // The status word of the machine status record.
    std::uint16_t StatusWord() const;
    const records::AxisTuningSample& Sample() const { return sample_; }
    bool MotionDone() const { return trajectory_.Done() && commanded_; }

private:
    void CheckFaults(double posErrCounts);
    void FillSample(std::int64_t timeNs, double velRef, double velLimited, double velErr,
                    double posErrCounts);

    double travelMin_;
    double travelMax_;
    config::AxisDefineParams define_;
    config::AxisTuningParams tuning_;
    AxisControlMode mode_ = AxisControlMode::Position;
    Trajectory trajectory_;
    bool driveOn_ = false;
    bool commanded_ = false;
    std::uint16_t faults_ = 0;

    DriveTrain drive_;
    // Loop state.
    double current_ = 0.0;
    double velLpf_ = 0.0;
    double velInteg_ = 0.0; // mm
    double posInteg_ = 0.0; // counts x s
    int settleCycles_ = 0;
    double meanCurrent_ = 0.0;       // |A|, averaged over the over-current time
    double meanSignedCurrent_ = 0.0; // A, averaged likewise
    records::AxisTuningSample sample_;
};

} // namespace velmora::sim
