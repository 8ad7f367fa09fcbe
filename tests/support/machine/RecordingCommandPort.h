#pragma once

#include "machine/CommandPort.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// A command port that writes every call into calls (one short entry each, in order) and answers
// from what the test set up: every command succeeds unless its entry is listed in refused; reads
// answer with the records below (nothing when not set).
class RecordingCommandPort : public machine::CommandPort {
public:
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
    // Logged as "read define" / "read tuning"; answered with defineSet / tuningSet.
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
    // Logged as "setlights <channel>"; the values land in sentLights.
    bool SetLights(std::uint8_t spiChannel, std::span<const std::uint32_t> values) override;

    // Logged as "zoomstop", "zoommove", "zoomfind", "zoomstep", "zoomread", "zoomwrite",
    // "zoomload", "zoomsave", "platenread", "platenwrite" and "platen <move>".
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
    bool MovePlaten(machine::PlatenMove move) override;

    std::vector<std::string> calls;
    std::vector<std::string> refused;

    std::optional<records::VersionRecord> versions;
    std::map<std::uint8_t, records::LightModuleReply> lights; // a missing channel fails its read
    std::optional<records::PlatenRecord> platen;
    std::optional<config::SnModelParams> snModel;
    std::optional<config::AxisDefineSet> defineSet;
    std::optional<config::AxisTuningSet> tuningSet;

    // The last record each write carried.
    std::vector<std::uint8_t> lastTripBlock;
    std::vector<records::MoveRecord> moves;
    std::array<float, 3> lastJogVelocity{};
    // The velocities of every jog, in order.
    std::vector<std::array<float, 3>> jogVelocities;
    std::optional<records::PlatenRecord> writtenPlaten;
    std::optional<config::SnModelParams> writtenSnModel;
    std::optional<config::AxisDefineSet> writtenDefine;
    std::optional<config::AxisTuningSet> writtenTuning;
    std::vector<records::SyncSettings> syncWrites; // every synchronization settings write
    std::map<std::uint8_t, std::vector<std::uint32_t>> sentLights; // per SPI channel, the last
    std::vector<std::pair<float, float>> zoomMoves; // position, velocity of every zoom move
    std::optional<std::pair<std::uint32_t, records::ZoomParams>> writtenZoom; // mask, values
    std::optional<records::PlatenParams> platenTuning; // what the platen read answers
    std::optional<records::PlatenParams> writtenPlatenTuning;

private:
    bool Log(std::string entry);
};

} // namespace velmora::test
