#pragma once

// The controller model: the one place where controller replies become typed data. The frame
// hands it every controller message; the model checks each reply (its kind, echo, length and
// status byte), decodes it once, keeps the application-wide controller state and publishes the
// decoded record as a Qt signal. Views and presenters listen to the signals and never see bytes.
// Replies the poll steps read without publishing (light modules, versions, platen identity) are
// posted here from the poll thread and published the same way on the UI thread.

#include "link/MachineStatus.h"
#include "link/ThreadHandOff.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/IndexCountRecord.h"
#include "link/records/LeadCalibration.h"
#include "link/records/LightModuleReply.h"
#include "link/records/PlatenRecord.h"
#include "link/records/SyncSettings.h"
#include "link/records/TemperatureSensors.h"
#include "link/records/VersionRecord.h"
#include "link/records/VolumeData.h"
#include "link/records/ZoomParams.h"
#include "machine/ControllerState.h"

#include <QObject>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::link {
class ReplyEvent;
}

namespace velmora::machine {

inline constexpr std::size_t kLightChannels = 4;

using LongReply = std::array<std::uint8_t, kReplySize>;
// The live servo records of X, Y and Z from one 11/38 reply.
using AxisFeedback = std::array<records::AxisTuningSample, 3>;
// The index-count records of X, Y and Z from one 11/19 reply.
using IndexCounts = std::array<records::IndexCountRecord, 3>;
// SPI channels 0 to 3; empty for a channel whose read failed (and every channel after it).
using LightModules = std::array<std::optional<records::LightModuleReply>, kLightChannels>;
using OptionalPlatenRecord = std::optional<records::PlatenRecord>;

class ControllerModel : public QObject {
    Q_OBJECT
public:
    using ResolutionSource = std::function<Resolutions()>;

    // resolutions gives the define set's encoder resolutions at the time a reply is handled.
    ControllerModel(CommandPort& commands, ResolutionSource resolutions, QObject* parent = nullptr);

    // One controller message as the frame receives it (UI thread). Refused replies (non-zero
    // status byte, wrong echo, short reply) change nothing and publish nothing.
    void HandleReply(const link::ReplyEvent& message);

    // Both are dropped while the link is down (a poll that ended after the link's loss).
    // The replies of one light-module poll: channel 0 first, ending at the first failed read.
    void HandleLightModuleReplies(const std::vector<LongReply>& replies);
    // The replies of one platen check: the version record (empty when its read failed) and the
    // platen identity (empty when not read or when its read failed).
    void HandlePlatenReplies(const std::optional<LongReply>& versions,
                             const std::optional<LongReply>& identity);
    // Thread-safe: the same, posted to the UI thread from a poll thread.
    void PostLightModuleReplies(std::vector<LongReply> replies);
    void PostPlatenReplies(std::optional<LongReply> versions, std::optional<LongReply> identity);

    ControllerState& State() { return state_; }
    const ControllerState& State() const { return state_; }
    bool LinkUp() const { return state_.LinkUp(); }

signals:
    void Connected();
    void Disconnected();
    void StatusReceived(const link::MachineStatus& status);
    void LeadCalibrationReceived(const records::LeadCalibration& leads);
    // Only volume data the state accepted; openDialog asks for the Volume Data dialog.
    void VolumeReceived(const records::VolumeData& volume, bool openDialog);
    void TemperaturesReceived(const records::TemperatureSensors& sensors);
    void AxisFeedbackReceived(const machine::AxisFeedback& feedback);
    void SyncSettingsReceived(const records::SyncSettings& settings);
    void IndexCountsReceived(const machine::IndexCounts& counts);
    void ZoomParamsReceived(const records::ZoomParams& params);
    void LightModulesReceived(const machine::LightModules& modules);
    void VersionsReceived(const records::VersionRecord& versions);
    // After every platen check: whether the version record reports a platen and, when it does
    // and the read succeeded, the platen's identity.
    void PlatenIdentityReceived(bool platenPresent, const machine::OptionalPlatenRecord& identity);

private:
    void Publish(int message, std::span<const std::uint8_t> reply);

    ControllerState state_;
    ResolutionSource resolutions_;
    // The replies that poll steps read on their own threads come to this object's thread here.
    link::QueuedCalls* calls_;
};

} // namespace velmora::machine
