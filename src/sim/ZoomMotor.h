#pragma once

// The motorized zoom lens (VUV): its seventeen parameters (live and saved), range finding, test
// moves and the servo signals that both the controller's status and the VUV device's own
// telemetry report. Positions are in radians at the lens, velocities in rad/s.

#include "link/records/VuvTelemetryFrame.h"
#include "link/records/ZoomParams.h"
#include "sim/Trajectory.h"

#include <array>
#include <cstdint>

namespace velmora::sim {

class ZoomMotor {
public:
    // 0 range not known or being found, 1 ready, 2 a move is running.
    enum class State : std::uint8_t { NotReady = 0, Ready = 1, Moving = 2 };
    static constexpr double kRangeFindSeconds = 1.5;

    ZoomMotor();

    void FindRange();
    void Move(float position, float velocity);
    void Stop();
    const records::ZoomParams& Params() const { return live_; }
    // Replaces the parameters whose bit is set in changedMask.
    void WriteParams(std::uint32_t changedMask, const records::ZoomParams& params);
    void LoadParams() { live_ = saved_; }
    void SaveParams() { saved_ = live_; }

    void Tick(double dt);

    State CurrentState() const { return state_; }
    float Position() const { return static_cast<float>(feedback_); }
    float Velocity() const { return static_cast<float>(feedbackVelocity_); }
    float Current() const { return static_cast<float>(current_); }
    // The last four servo samples, oldest first.
    records::VuvTelemetryFrame Telemetry() const;

private:
    records::ZoomParams live_;
    records::ZoomParams saved_;
    State state_ = State::Ready;
    double findingLeft_ = 0.0;
    bool stopped_ = false;
    Trajectory reference_;
    double feedback_ = 0.0;
    double feedbackVelocity_ = 0.0;
    double current_ = 0.0;
    double posInteg_ = 0.0;
    double velInteg_ = 0.0;
    std::array<std::array<float, 6>, 4> history_{};
    std::size_t historyNext_ = 0;
};

} // namespace velmora::sim
