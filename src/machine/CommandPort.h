#pragma once

#include "config/ParameterSet.h"
#include "link/records/LightModuleReply.h"
#include "link/records/MoveRecord.h"
#include "link/records/PlatenParams.h"
#include "link/records/PlatenRecord.h"
#include "link/records/SyncSettings.h"
#include "link/records/VersionRecord.h"
#include "link/records/ZoomParams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::machine {

// The platen's moves, as the controller numbers them.
enum class PlatenMove : std::uint8_t { Close = 0, Open = 1, BackOff = 2 };

// The one small port every presenter and the application-wide state send through. The
// application implements it over the link's command builders and record decoders; tests record
// the calls. Every command fails silently (false or nothing) while the link is down.
class CommandPort {
public:
    virtual ~CommandPort() = default;

    // Used by the application-wide controller state.
    virtual bool SetControlMode(const std::array<std::uint8_t, 3>& modes) = 0;
    virtual bool SetMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) = 0;
    virtual bool ProbeSignal(std::uint16_t signal) = 0;
    // Reads the synchronization settings, sets them up for probe triggering and writes them.
    virtual bool PrepareSyncForProbeTrigger() = 0;
    virtual bool ReadAllParameters() = 0;
    virtual bool ReadLeadCalibration() = 0;
    virtual bool ReadVolume() = 0;
    virtual bool VolumeRoutine(std::uint8_t routine) = 0;
    virtual bool ClearFaults() = 0;
    // A jog with zero velocity on every axis; it carries the probe trip block in force.
    virtual bool StopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) = 0;

    // Test moves.
    virtual bool Move(const records::MoveRecord& move) = 0;
    // A jog of the axes in axisMask (bit 0 X) at the given velocities (mm/s), carrying the probe
    // trip block; velocity 0 stops those axes.
    virtual bool Jog(std::uint8_t axisMask, const std::array<float, 3>& velocity,
                     std::span<const std::uint8_t, 64> probeTripBlock) = 0;
    // Stops every axis (a short request without data).
    virtual bool StopAll() = 0;

    // Status and identity reads of the views.
    // Asks for the status record; the reply arrives as WM_CTRL_STATUS.
    virtual bool RequestStatus() = 0;
    // Asks for the thermometers; the reply arrives as WM_CTRL_TEMP_SENSORS.
    virtual bool RequestTemperatures() = 0;
    // Asks for the index-count rings of the three axes; the reply arrives as WM_CTRL_INDEX_COUNT.
    virtual bool RequestIndexCounts() = 0;
    virtual std::optional<records::VersionRecord> ReadVersions() = 0;
    virtual std::optional<records::LightModuleReply> ReadLightModule(std::uint8_t spiChannel) = 0;
    virtual std::optional<records::PlatenRecord> ReadPlatenIdentity() = 0;
    virtual bool WritePlatenConfig(const records::PlatenRecord& record) = 0;
    // All 98 bytes of the platen identity erased.
    virtual bool ErasePlatenConfig() = 0;

    // Parameter blocks (writes wrap the payload in its envelope).
    virtual std::optional<config::SnModelParams> ReadSnModel() = 0;
    virtual bool WriteSnModel(const config::SnModelParams& block) = 0;
    virtual bool WriteDefineSet(const config::AxisDefineSet& set) = 0;
    virtual bool WriteTuningSet(const config::AxisTuningSet& set) = 0;
    // The axis sets as the controller holds them (the payload taken as it is).
    virtual std::optional<config::AxisDefineSet> ReadDefineSet() = 0;
    virtual std::optional<config::AxisTuningSet> ReadTuningSet() = 0;
    virtual bool WriteAccessory(const config::AccessoryParams& block) = 0;
    // Makes the written axis and accessory blocks permanent.
    virtual bool StoreWrittenBlocks() = 0;
    // Makes the written SN/model block permanent.
    virtual bool StoreSnModel() = 0;
    virtual bool ReloadConfig() = 0;

    // Tools of the main window.
    virtual bool ResetZbUsb() = 0;
    // Starts or stops the lights' cycle test; sent without waiting for an answer.
    virtual bool LightCycle(bool on) = 0;

    // Synchronization settings (the Sensors buttons of the Testing view).
    // Asks for the settings; the reply arrives as WM_CTRL_SYNC_SETTINGS.
    virtual bool RequestSyncSettings() = 0;
    // Writes the settings; their action word applies them, disables them or clears the count.
    virtual bool WriteSyncSettings(const records::SyncSettings& settings) = 0;

    // Lights of the Testing view.
    // The channel values of the light module on spiChannel (at most 40, the rest sent as 0);
    // sent without waiting for an answer.
    virtual bool SetLights(std::uint8_t spiChannel, std::span<const std::uint32_t> values) = 0;

    // The zoom motor (positions in rad, velocities in rad/s) and the platen's tuning and moves.
    virtual bool ZoomStop() = 0;
    virtual bool ZoomMove(float position, float velocity) = 0;
    virtual bool ZoomFindRange() = 0;
    virtual bool ZoomRangeStep() = 0;
    // Asks for the seventeen parameters; the reply arrives as WM_CTRL_ZOOM_PARAMS.
    virtual bool RequestZoomParams() = 0;
    // The controller takes the parameters whose bit is set in changedMask (bit k: parameter k).
    virtual bool WriteZoomParams(std::uint32_t changedMask, const records::ZoomParams& params) = 0;
    // The controller's own copy in its flash: back into use, or replaced by the one in use.
    virtual bool LoadZoomParams() = 0;
    virtual bool SaveZoomParams() = 0;
    virtual std::optional<records::PlatenParams> ReadPlatenTuning() = 0;
    virtual bool WritePlatenTuning(const records::PlatenParams& params) = 0;
    virtual bool MovePlaten(PlatenMove move) = 0;
};

} // namespace velmora::machine
