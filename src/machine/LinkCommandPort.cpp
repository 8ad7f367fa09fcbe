/*
 * Turns typed requests into link commands: arguments are encoded into a byte record where a
 * command wants one, sent over link_, and the outcome comes back as a bool. Methods that yield
 * data fill a local buffer or block and return an empty optional, without decoding, when the
 * exchange fails. Configuration blocks go through the config functions, and ReadAllParameters
 * hands the work to the store. Only StoreWrittenBlocks and ReloadConfig reach the flash listener,
 * both by way of Tell. The link and the store are held by reference, so both must outlive the
 * port.
 */
#include "machine/LinkCommandPort.h"

#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/records/MoveRecord.h"
#include "link/records/SyncSettings.h"
#include "machine/testing/ProbeTripDefaults.h"

namespace velmora::machine {

// Builds the command from an array of the same size in axis order. Any number other than
// Velocity's is sent as Position, so an unknown value cannot reach the controller as a mode.
bool LinkCommandPort::SetControlMode(const std::array<std::uint8_t, 3>& modes) {
    std::array<link::ControlMode, 3> out{};
    for (std::size_t axis = 0; axis < out.size(); ++axis) {
        // A mode never chosen yet is position control, the controller's own default.
        out[axis] = modes[axis] == static_cast<std::uint8_t>(link::ControlMode::Velocity)
                        ? link::ControlMode::Velocity
                        : link::ControlMode::Position;
    }
    return link::CMD_SET_CONTROL_MODE(link_, out);
}

bool LinkCommandPort::SetMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) {
    return link::CMD_SET_MOTION_LIMITS(link_, probeTripBlock);
}

bool LinkCommandPort::ProbeSignal(std::uint16_t signal) {
    return link::CMD_PROBE_SIGNAL(link_, signal);
}

// Changes the settings by read, modify and write: the current record is fetched, passed through
// ProbeTriggerSyncSettings and sent back. If the read fails nothing is written, because the zeroed
// buffer would otherwise be taken for real settings.
bool LinkCommandPort::PrepareSyncForProbeTrigger() {
    std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
    if (!link::CMD_READ_SYNC_SETTINGS(link_, bytes)) {
        return false;
    }
    // The arguments are evaluated before the encoder runs, so the old settings are decoded before
    // the same buffer is overwritten with the new ones.
    records::EncodeSyncSettings(ProbeTriggerSyncSettings(records::DecodeSyncSettings(bytes)),
                                bytes);
    return link::CMD_WRITE_SYNC_SETTINGS(link_, bytes);
}

bool LinkCommandPort::ReadAllParameters() {
    return store_.ReadAllParameters(link_);
}

bool LinkCommandPort::ReadLeadCalibration() {
    return link::CMD_READ_LEAD_CAL(link_);
}

bool LinkCommandPort::ReadVolume() {
    return link::CMD_READ_VOLUME(link_);
}

// The number is cast without a range check, so the caller must pass a value that
// link::VolumeRoutine defines.
bool LinkCommandPort::VolumeRoutine(std::uint8_t routine) {
    return link::CMD_VOLUME_ROUTINE(link_, static_cast<link::VolumeRoutine>(routine));
}

bool LinkCommandPort::ClearFaults() {
    return link::CMD_CLEAR_FAULTS(link_);
}

// Stops by jogging at zero velocity, which is why it needs a probe trip block just as Jog does.
// StopAll sends a command of its own and needs none.
bool LinkCommandPort::StopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) {
    // One bit for each axis: 1 + 2 + 4 = 7 selects all three.
    constexpr std::uint8_t kAllAxes = 7;
    return link::CMD_JOG(link_, kAllAxes, {0.0F, 0.0F, 0.0F}, probeTripBlock);
}

bool LinkCommandPort::Move(const records::MoveRecord& move) {
    std::array<std::uint8_t, records::MoveRecord::kSize> bytes{};
    records::EncodeMoveRecord(move, bytes);
    return link::CMD_MOVE(link_, bytes);
}

bool LinkCommandPort::Jog(std::uint8_t axisMask, const std::array<float, 3>& velocity,
                          std::span<const std::uint8_t, 64> probeTripBlock) {
    return link::CMD_JOG(link_, axisMask, velocity, probeTripBlock);
}

bool LinkCommandPort::StopAll() {
    return link::CMD_STOP_ALL(link_);
}

bool LinkCommandPort::RequestTemperatures() {
    return link::CMD_READ_TEMP_SENSORS(link_);
}

bool LinkCommandPort::RequestIndexCounts() {
    return link::CMD_READ_INDEX_COUNT(link_);
}

// Like the other Request methods, this one passes no reply buffer and returns only the command's
// result; the values themselves do not come back to the caller here.
bool LinkCommandPort::RequestStatus() {
    return link::CMD_READ_STATUS(link_);
}

// The decoder gets the whole long reply, unlike the platen reads, which cut their record out of it
// first.
std::optional<records::VersionRecord> LinkCommandPort::ReadVersions() {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_VERSIONS(link_, reply)) {
        return std::nullopt;
    }
    return records::DecodeVersionRecord(reply);
}

std::optional<records::LightModuleReply> LinkCommandPort::ReadLightModule(std::uint8_t spiChannel) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_LIGHT_MODULES(link_, spiChannel, reply)) {
        return std::nullopt;
    }
    return records::DecodeLightModuleReply(reply);
}

// Shares CMD_READ_PLATEN with ReadPlatenTuning; the selector decides which record the reply
// carries, so selector and decoder must be changed together.
std::optional<records::PlatenRecord> LinkCommandPort::ReadPlatenIdentity() {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_PLATEN(link_, link::PlatenSelector::Identity, reply)) {
        return std::nullopt;
    }
    // The record starts at byte 4 of the reply. The fixed-size subspan makes the compiler check
    // that 4 + kSize still fits into kLongReplySize.
    return records::DecodePlatenRecord(
        std::span<const std::uint8_t>(reply).subspan<4, records::PlatenRecord::kSize>());
}

bool LinkCommandPort::WritePlatenConfig(const records::PlatenRecord& record) {
    std::array<std::uint8_t, records::PlatenRecord::kSize> bytes{};
    records::EncodePlatenRecord(record, bytes);
    return link::CMD_WRITE_PLATEN_CONFIG(link_, bytes);
}

// Erasing is an ordinary configuration write, through the same command as WritePlatenConfig, of a
// record in which every byte is 0xFF.
bool LinkCommandPort::ErasePlatenConfig() {
    std::array<std::uint8_t, records::PlatenRecord::kSize> bytes{};
    bytes.fill(0xFF);
    return link::CMD_WRITE_PLATEN_CONFIG(link_, bytes);
}

// The block is handed out only after a successful read, so a caller never sees one that was left
// partly filled by a failed exchange.
std::optional<config::SnModelParams> LinkCommandPort::ReadSnModel() {
    config::SnModelParams block;
    if (!config::ReadSnModel(link_, block)) {
        return std::nullopt;
    }
    return block;
}

bool LinkCommandPort::WriteSnModel(const config::SnModelParams& block) {
    return config::WriteSnModel(link_, block);
}

bool LinkCommandPort::WriteDefineSet(const config::AxisDefineSet& set) {
    return config::WriteDefineSet(link_, set);
}

bool LinkCommandPort::WriteTuningSet(const config::AxisTuningSet& set) {
    return config::WriteTuningSet(link_, set);
}

std::optional<config::AxisDefineSet> LinkCommandPort::ReadDefineSet() {
    config::AxisDefineSet set{};
    if (!config::ReadDefineSet(link_, set)) {
        return std::nullopt;
    }
    return set;
}

std::optional<config::AxisTuningSet> LinkCommandPort::ReadTuningSet() {
    config::AxisTuningSet set{};
    if (!config::ReadTuningSet(link_, set)) {
        return std::nullopt;
    }
    return set;
}

bool LinkCommandPort::WriteAccessory(const config::AccessoryParams& block) {
    return config::WriteAccessory(link_, block);
}

// Returns taken unchanged, so callers can wrap a command in it. The listener runs before the
// caller gets its result; it is tested first because calling an empty std::function throws.
bool LinkCommandPort::Tell(bool taken, FlashEvent event) const {
    if (taken && flashListener_) {
        flashListener_(event);
    }
    return taken;
}

bool LinkCommandPort::StoreWrittenBlocks() {
    return Tell(config::StoreWrittenBlocks(link_), FlashEvent::Stored);
}

bool LinkCommandPort::StoreSnModel() {
    return link::CMD_FLASH_SN_MODEL(link_);
}

bool LinkCommandPort::ReloadConfig() {
    return Tell(link::CMD_RELOAD_CONFIG(link_), FlashEvent::Reloaded);
}

bool LinkCommandPort::ResetZbUsb() {
    return link::CMD_RESET_ZB_USB(link_);
}

bool LinkCommandPort::LightCycle(bool on) {
    return on ? link::CMD_LIGHT_CYCLE_ON(link_) : link::CMD_LIGHT_CYCLE_OFF(link_);
}

// Uses the form of the command without a reply buffer; PrepareSyncForProbeTrigger passes one
// because it needs the bytes at once.
bool LinkCommandPort::RequestSyncSettings() {
    return link::CMD_READ_SYNC_SETTINGS(link_);
}

bool LinkCommandPort::WriteSyncSettings(const records::SyncSettings& settings) {
    std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
    records::EncodeSyncSettings(settings, bytes);
    return link::CMD_WRITE_SYNC_SETTINGS(link_, bytes);
}

bool LinkCommandPort::SetLights(std::uint8_t spiChannel, std::span<const std::uint32_t> values) {
    return link::CMD_SET_LIGHTS(link_, spiChannel, values);
}

bool LinkCommandPort::ZoomStop() {
    return link::CMD_ZOOM_STOP(link_);
}

bool LinkCommandPort::ZoomMove(float position, float velocity) {
    return link::CMD_ZOOM_MOVE(link_, position, velocity);
}

bool LinkCommandPort::ZoomFindRange() {
    return link::CMD_ZOOM_FIND_RANGE(link_);
}

bool LinkCommandPort::ZoomRangeStep() {
    return link::CMD_ZOOM_RANGE_STEP(link_);
}

bool LinkCommandPort::RequestZoomParams() {
    return link::CMD_ZOOM_READ_PARAMS(link_);
}

// Sends the mask and the complete parameter set in one record, so params must hold valid values
// for the unchanged fields too.
bool LinkCommandPort::WriteZoomParams(std::uint32_t changedMask,
                                      const records::ZoomParams& params) {
    // The record starts at request offset 4: the mask, then the parameters at offset 8.
    constexpr std::size_t kAt = records::kZoomParamsOffset - records::kZoomChangedMaskOffset;
    // Stops the build if the mask and the parameters no longer add up to the size the command
    // sends.
    static_assert(kAt + records::ZoomParams::kSize == link::kZoomParamsWriteSize);
    std::array<std::uint8_t, link::kZoomParamsWriteSize> record{};
    // The mask fills bytes 0 to 3 and the parameters follow from kAt, which is 8 - 4 = 4.
    records::Put<std::uint32_t, 0>(std::span(record), changedMask);
    records::EncodeZoomParams(params, std::span(record).subspan<kAt, records::ZoomParams::kSize>());
    return link::CMD_ZOOM_WRITE_PARAMS(link_, record);
}

bool LinkCommandPort::LoadZoomParams() {
    return link::CMD_ZOOM_LOAD_PARAMS(link_);
}

bool LinkCommandPort::SaveZoomParams() {
    return link::CMD_ZOOM_SAVE_PARAMS(link_);
}

// Same exchange as ReadPlatenIdentity with the Tuning selector; here too the record begins after
// the first four reply bytes.
std::optional<records::PlatenParams> LinkCommandPort::ReadPlatenTuning() {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_PLATEN(link_, link::PlatenSelector::Tuning, reply)) {
        return std::nullopt;
    }
    return records::DecodePlatenParams(
        std::span<const std::uint8_t>(reply).subspan<4, records::PlatenParams::kSize>());
}

bool LinkCommandPort::WritePlatenTuning(const records::PlatenParams& params) {
    std::array<std::uint8_t, records::PlatenParams::kSize> bytes{};
    records::EncodePlatenParams(params, bytes);
    return link::CMD_WRITE_PLATEN_TUNING(link_, bytes);
}

// The cast carries the number over unchanged, so PlatenMove and link::PlatenAction must keep the
// same values for the same actions.
bool LinkCommandPort::MovePlaten(PlatenMove move) {
    return link::CMD_PLATEN_ACTION(link_, static_cast<link::PlatenAction>(move));
}

} // namespace velmora::machine
