#pragma once

// The auto-tuner's port over the link to a controller.

#include "machine/autotune/TunerPort.h"

#include <thread>

namespace velmora::link {
class LinkContext;
}

namespace velmora::machine::autotune {

class LinkTunerPort : public TunerPort {
public:
    explicit LinkTunerPort(link::LinkContext& link) : link_(link) {}

    std::optional<records::AxisTuningSample> ReadSample(int axis) override;
    std::optional<link::MachineStatus> ReadStatus() override;
    std::optional<config::AxisDefineSet> ReadDefineSet() override;
    std::optional<config::AxisTuningSet> ReadTuningSet() override;
    bool WriteTuningSet(const config::AxisTuningSet& set) override;
    bool Move(const records::MoveRecord& move) override;
    bool StopMotion() override;

private:
    link::LinkContext& link_;
};

// The tuner's time against a real controller: the thread sleeps.
class SleepingClock : public TunerClock {
public:
    void Wait(std::chrono::microseconds time) override { std::this_thread::sleep_for(time); }
};

} // namespace velmora::machine::autotune
