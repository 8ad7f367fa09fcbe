#pragma once

// What the auto-tuner needs of a controller, and nothing more: the axis's servo record, the
// machine status, the axis sets, a gain write, a move and a stop. The tool implements it over the
// link (LinkTunerPort); tests implement it over the simulator on a stepped clock, or record it.
// Calls are made from the tuner's own thread, one at a time.

#include "config/ParameterSet.h"
#include "link/MachineStatus.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/MoveRecord.h"

#include <chrono>
#include <optional>

namespace velmora::machine::autotune {

class TunerPort {
public:
    virtual ~TunerPort() = default;
    virtual std::optional<records::AxisTuningSample> ReadSample(int axis) = 0;
    virtual std::optional<link::MachineStatus> ReadStatus() = 0;
    virtual std::optional<config::AxisDefineSet> ReadDefineSet() = 0;
    virtual std::optional<config::AxisTuningSet> ReadTuningSet() = 0;
    // The working copy; storing it permanently stays the engineer's own step.
    virtual bool WriteTuningSet(const config::AxisTuningSet& set) = 0;
    virtual bool Move(const records::MoveRecord& move) = 0;
    // Brings every axis to a stop (the one being tuned is the only one the tuner moves).
    virtual bool StopMotion() = 0;
};

// The tuner's time: a real clock in the tool, the simulator's stepped clock in tests. Wait
// returns after at least the given machine time.
class TunerClock {
public:
    virtual ~TunerClock() = default;
    virtual void Wait(std::chrono::microseconds time) = 0;
};

} // namespace velmora::machine::autotune
