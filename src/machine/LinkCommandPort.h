#pragma once

#include "machine/CommandPort.h"

#include <functional>

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

// What became of the configuration the controller keeps in its flash.
enum class FlashEvent {
    Stored,   // it stored what it runs on
    Reloaded, // it went back to what it had stored
};

// The command port over the link's command builders and record decoders: the only place in the
// application that turns a presenter's request into CMD_* exchanges.
class LinkCommandPort final : public CommandPort {
public:
    LinkCommandPort(link::LinkContext& link, config::ParameterStore& store)
        : link_(link), store_(store) {}

    // Told after the controller took a store or a reload, whoever sent it.
    void SetFlashListener(std::function<void(FlashEvent)> listener) {
        flashListener_ = std::move(listener);
    }

    bool SetControlMode(const std::array<std::uint8_t, 3>& modes) override;
    bool SetMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) override;
    bool ProbeSignal(std::uint16_t signal) override;
    bool PrepareSyncForProbeTrigger() override;
    bool ReadAllParameters() override;
    bool ReadLeadCalibration() override;
    bool ReadVolume() override;
    bool VolumeRoutine(std::uint8_t routine) override;
    bool ClearFaults() override;
    bool StopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) override;
    bool Move(const records::MoveRecord& move) override;
    bool Jog(std::uint8_t axisMask, const std::array<float, 3>& velocity,
             std::span<const std::uint8_t, 64> probeTripBlock) override;
    bool StopAll() override;

    bool RequestStatus() override;
    bool RequestTemperatures() override;
    bool RequestIndexCounts() override;
    std::optional<records::VersionRecord> ReadVersions() override;
    std::optional<records::LightModuleReply> ReadLightModule(std::uint8_t spiChannel) override;
    std::optional<records::PlatenRecord> ReadPlatenIdentity() override;
    bool WritePlatenConfig(const records::PlatenRecord& record) override;
    bool ErasePlatenConfig() override;

    std::optional<config::SnModelParams> ReadSnModel() override;
    bool WriteSnModel(const config::SnModelParams& block) override;
    bool WriteDefineSet(const config::AxisDefineSet& set) override;
    bool WriteTuningSet(const config::AxisTuningSet& set) override;
    std::optional<config::AxisDefineSet> ReadDefineSet() override;
    std::optional<config::AxisTuningSet> ReadTuningSet() override;
    bool WriteAccessory(const config::AccessoryParams& block) override;
    bool StoreWrittenBlocks() override;
    bool StoreSnModel() override;
    bool ReloadConfig() override;
    bool ResetZbUsb() override;
    bool LightCycle(bool on) override;

    bool RequestSyncSettings() override;
    bool WriteSyncSettings(const records::SyncSettings& settings) override;
    bool SetLights(std::uint8_t spiChannel, std::span<const std::uint32_t> values) override;

    bool ZoomStop() override;
    bool ZoomMove(float position, float velocity) override;
    bool ZoomFindRange() override;
    bool ZoomRangeStep() override;
    bool RequestZoomParams() override;
    bool WriteZoomParams(std::uint32_t changedMask, const records::ZoomParams& params) override;
    bool LoadZoomParams() override;
    bool SaveZoomParams() override;
    std::optional<records::PlatenParams> ReadPlatenTuning() override;
    bool WritePlatenTuning(const records::PlatenParams& params) override;
    bool MovePlaten(PlatenMove move) override;

private:
    // Passes taken on, telling the listener of the event when the controller took the command.
    bool Tell(bool taken, FlashEvent event) const;

    link::LinkContext& link_;
    config::ParameterStore& store_;
    std::function<void(FlashEvent)> flashListener_;
};

} // namespace velmora::machine
