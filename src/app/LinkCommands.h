/*
 * Declares the adapter through which code that knows only machine::ControllerCommands reaches the
 * real link and parameter store. The link and config types are only forward-declared, so including
 * this header does not pull in theirs.
 */
#pragma once

#include "machine/ControllerCommands.h"

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::app {

// The frame's controller commands over the link's command builders.
class LinkCommands final : public machine::ControllerCommands {
public:
    LinkCommands(link::LinkContext& link, config::ParameterStore& store)
        : m_link(link), m_store(store) {}

    bool setControlMode(const std::array<std::uint8_t, 3>& modes) override;
    bool setMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) override;
    bool probeSignal(std::uint16_t signal) override;
    bool prepareSyncForProbeTrigger() override;
    bool readAllParameters() override;
    bool readLeadCalibration() override;
    bool readVolume() override;
    bool volumeRoutine(std::uint8_t routine) override;
    bool clearFaults() override;
    bool stopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) override;

private:
    // Both are references to objects owned elsewhere, which must outlive this one.
    link::LinkContext& m_link;
    config::ParameterStore& m_store;
};

} // namespace velmora::app
