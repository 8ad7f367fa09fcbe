/*
 * Turns each command into one text entry in calls and keeps most of the data sent in public
 * fields. Log adds the entry and decides the result, which is false if refused holds exactly that
 * text. Data is stored before Log is called, so a refused write still shows what was sent. Writes
 * do not change what reads answer: WriteSnModel fills writtenSnModel, while ReadSnModel returns
 * snModel.
 */
#include "machine/RecordingCommandPort.h"

#include <algorithm>

namespace velmora::test {

bool RecordingCommandPort::Log(std::string entry) {
    // The search must come before the move, which may leave entry empty. Refused calls are
    // recorded too.
    const bool ok = std::find(refused.begin(), refused.end(), entry) == refused.end();
    calls.push_back(std::move(entry));
    return ok;
}

// The modes are not kept, so a test sees only that the call was made.
bool RecordingCommandPort::SetControlMode(const std::array<std::uint8_t, 3>&) {
    return Log("mode");
}

bool RecordingCommandPort::SetMotionLimits(std::span<const std::uint8_t, 64> probeTripBlock) {
    // Shared with StopAllAxes and Jog, so it holds the 64 bytes of whichever ran last. They are
    // copied because a span does not own its bytes.
    lastTripBlock.assign(probeTripBlock.begin(), probeTripBlock.end());
    return Log("limits");
}

bool RecordingCommandPort::ProbeSignal(std::uint16_t signal) {
    return Log("probe " + std::to_string(signal));
}

bool RecordingCommandPort::PrepareSyncForProbeTrigger() {
    return Log("sync");
}

bool RecordingCommandPort::ReadAllParameters() {
    return Log("params");
}

bool RecordingCommandPort::ReadLeadCalibration() {
    return Log("leadcal");
}

bool RecordingCommandPort::ReadVolume() {
    return Log("volume");
}

bool RecordingCommandPort::VolumeRoutine(std::uint8_t routine) {
    return Log("routine " + std::to_string(routine));
}

bool RecordingCommandPort::ClearFaults() {
    return Log("clear");
}

// Logged as stop, while StopAll logs stopall; refused is matched on the whole text, so refusing
// one leaves the other working.
bool RecordingCommandPort::StopAllAxes(std::span<const std::uint8_t, 64> probeTripBlock) {
    lastTripBlock.assign(probeTripBlock.begin(), probeTripBlock.end());
    return Log("stop");
}

bool RecordingCommandPort::Move(const records::MoveRecord& move) {
    moves.push_back(move);
    // A mask of 5 gives "move 5", and refusing that text refuses each move with this mask,
    // whatever else the record holds.
    return Log("move " + std::to_string(move.axisMask));
}

bool RecordingCommandPort::Jog(std::uint8_t axisMask, const std::array<float, 3>& velocity,
                               std::span<const std::uint8_t, 64> probeTripBlock) {
    // This starts as zeros, so it cannot tell a jog at zero from no jog; jogVelocities can, by its
    // size.
    lastJogVelocity = velocity;
    jogVelocities.push_back(velocity);
    lastTripBlock.assign(probeTripBlock.begin(), probeTripBlock.end());
    return Log("jog " + std::to_string(axisMask));
}

bool RecordingCommandPort::StopAll() {
    return Log("stopall");
}

bool RecordingCommandPort::RequestTemperatures() {
    return Log("temps");
}

bool RecordingCommandPort::RequestIndexCounts() {
    return Log("indexcounts");
}

bool RecordingCommandPort::RequestStatus() {
    return Log("status");
}

std::optional<records::VersionRecord> RecordingCommandPort::ReadVersions() {
    return Log("versions") ? versions : std::nullopt;
}

std::optional<records::LightModuleReply>
RecordingCommandPort::ReadLightModule(std::uint8_t spiChannel) {
    // Logged before the lookup, so reading a missing channel still appears in calls.
    const bool ok = Log("light " + std::to_string(spiChannel));
    const auto found = lights.find(spiChannel);
    if (!ok || found == lights.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<records::PlatenRecord> RecordingCommandPort::ReadPlatenIdentity() {
    return Log("platen") ? platen : std::nullopt;
}

bool RecordingCommandPort::WritePlatenConfig(const records::PlatenRecord& record) {
    writtenPlaten = record;
    return Log("write platen");
}

bool RecordingCommandPort::ErasePlatenConfig() {
    // Forgets the last written record even when the erase is refused; platen stays, so
    // ReadPlatenIdentity answers as before.
    writtenPlaten.reset();
    return Log("erase platen");
}

std::optional<config::SnModelParams> RecordingCommandPort::ReadSnModel() {
    return Log("read sn") ? snModel : std::nullopt;
}

bool RecordingCommandPort::WriteSnModel(const config::SnModelParams& block) {
    writtenSnModel = block;
    return Log("write sn");
}

bool RecordingCommandPort::WriteDefineSet(const config::AxisDefineSet& set) {
    writtenDefine = set;
    return Log("write define");
}

bool RecordingCommandPort::WriteTuningSet(const config::AxisTuningSet& set) {
    writtenTuning = set;
    return Log("write tuning");
}

std::optional<config::AxisDefineSet> RecordingCommandPort::ReadDefineSet() {
    return Log("read define") ? defineSet : std::nullopt;
}

std::optional<config::AxisTuningSet> RecordingCommandPort::ReadTuningSet() {
    return Log("read tuning") ? tuningSet : std::nullopt;
}

bool RecordingCommandPort::WriteAccessory(const config::AccessoryParams&) {
    return Log("write accessory");
}

bool RecordingCommandPort::StoreWrittenBlocks() {
    return Log("store blocks");
}

bool RecordingCommandPort::StoreSnModel() {
    return Log("store sn");
}

bool RecordingCommandPort::ReloadConfig() {
    return Log("reload");
}

bool RecordingCommandPort::ResetZbUsb() {
    return Log("zbreset");
}

bool RecordingCommandPort::LightCycle(bool on) {
    // Two texts let a test refuse one direction alone.
    return Log(on ? "lightcycle on" : "lightcycle off");
}

bool RecordingCommandPort::RequestSyncSettings() {
    return Log("sync read");
}

bool RecordingCommandPort::WriteSyncSettings(const records::SyncSettings& settings) {
    syncWrites.push_back(settings);
    // Action 2 is logged as "sync write 2" and can be refused by itself.
    return Log("sync write " + std::to_string(settings.action));
}

bool RecordingCommandPort::SetLights(std::uint8_t spiChannel,
                                     std::span<const std::uint32_t> values) {
    // Replaces the channel's earlier values: three values followed by two leave two, not five.
    sentLights[spiChannel].assign(values.begin(), values.end());
    return Log("setlights " + std::to_string(spiChannel));
}

bool RecordingCommandPort::ZoomStop() {
    return Log("zoomstop");
}

bool RecordingCommandPort::ZoomMove(float position, float velocity) {
    zoomMoves.emplace_back(position, velocity);
    return Log("zoommove");
}

bool RecordingCommandPort::ZoomFindRange() {
    return Log("zoomfind");
}

bool RecordingCommandPort::ZoomRangeStep() {
    return Log("zoomstep");
}

bool RecordingCommandPort::RequestZoomParams() {
    return Log("zoomread");
}

bool RecordingCommandPort::WriteZoomParams(std::uint32_t changedMask,
                                           const records::ZoomParams& params) {
    // Mask and values are replaced together, so the pair comes from one call.
    writtenZoom.emplace(changedMask, params);
    return Log("zoomwrite");
}

bool RecordingCommandPort::LoadZoomParams() {
    return Log("zoomload");
}

bool RecordingCommandPort::SaveZoomParams() {
    return Log("zoomsave");
}

std::optional<records::PlatenParams> RecordingCommandPort::ReadPlatenTuning() {
    return Log("platenread") ? platenTuning : std::nullopt;
}

bool RecordingCommandPort::WritePlatenTuning(const records::PlatenParams& params) {
    writtenPlatenTuning = params;
    return Log("platenwrite");
}

bool RecordingCommandPort::MovePlaten(machine::PlatenMove move) {
    // The entry carries the enumerator's number, so renumbering PlatenMove changes the texts that
    // tests compare with.
    return Log("platen " + std::to_string(static_cast<int>(move)));
}

} // namespace velmora::test
