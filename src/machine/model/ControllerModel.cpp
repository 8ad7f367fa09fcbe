/*
 * Turns controller messages into typed records, updates the controller state and announces the
 * results as signals. HandleReply deals with a disconnect itself, tests other messages against
 * kShapes and gives the accepted ones to Publish, which decodes them by message kind. Where the
 * state uses a record, it is updated before the signal goes out, so a directly connected slot that
 * asks State() finds the new values. Poll replies take a second path: the Post methods queue them,
 * and the matching Handle method checks the link when the queued call runs.
 */
#include "machine/model/ControllerModel.h"

#include "link/Commands.h"
#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"

#include <QCoreApplication>

namespace velmora::machine {

namespace {

constexpr std::size_t kIndexCountReplySize = 1020;
constexpr std::size_t kSyncSettingsOffset = 4;
constexpr std::size_t kPlatenRecordOffset = 4;

// What a reply must look like to be taken as its message's record.
struct ReplyShape {
    int message;
    std::uint8_t category;
    std::uint8_t code;
    // An exact size, not a minimum. Publish cuts fixed-size views from the reply, and a span that
    // is too short for such a cut is undefined behaviour, so each length must cover the offsets
    // and sizes used there.
    std::size_t length;
};

// A new message needs a row here and a case in Publish. Without the row HandleReply drops it;
// without the case it ends in the default branch and no signal is emitted.
constexpr std::array kShapes{
    ReplyShape{link::WM_CTRL_CONNECTED, 10, 0, kReplySize},
    ReplyShape{link::WM_CTRL_STATUS, 10, 3, link::kMachineStatusSize},
    ReplyShape{link::WM_CTRL_AXIS_FEEDBACK, 11, 38, kReplySize},
    ReplyShape{link::WM_CTRL_VOLUME, 11, 15, records::VolumeData::kReplySize},
    ReplyShape{link::WM_CTRL_ZOOM_PARAMS, 11, 51, kReplySize},
    ReplyShape{link::WM_CTRL_SYNC_SETTINGS, 12, 30, kReplySize},
    ReplyShape{link::WM_CTRL_LEAD_CAL, 11, 20, records::LeadCalibration::kReplySize},
    ReplyShape{link::WM_CTRL_TEMP_SENSORS, 12, 70, records::TemperatureSensors::kReplySize},
    ReplyShape{link::WM_CTRL_INDEX_COUNT, 11, 19, kIndexCountReplySize},
};

// The size is compared before the first two bytes are read, so an empty reply is refused without
// being indexed. A volume reply, for instance, has to begin with 11 and 15. Messages that have no
// row are refused as well.
bool Acceptable(const link::ReplyEvent& message) {
    const auto reply = message.Reply();
    for (const ReplyShape& shape : kShapes) {
        if (shape.message == message.Message()) {
            return message.Status() == link::kStatusAccepted && reply.size() == shape.length &&
                   reply[0] == shape.category && reply[1] == shape.code;
        }
    }
    return false;
}

// Gives a view into the reply, not a copy, so it must not outlive the reply's bytes.
template <std::size_t Offset, std::size_t Size>
std::span<const std::uint8_t, Size> RecordAt(std::span<const std::uint8_t> reply) {
    return reply.subspan<Offset, Size>();
}

} // namespace

// The resolutions function must be callable: an empty std::function would throw at the first
// status, lead calibration or volume reply.
ControllerModel::ControllerModel(CommandPort& commands, ResolutionSource resolutions,
                                 QObject* parent)
    : QObject(parent), state_(commands), resolutions_(std::move(resolutions)),
      calls_(new link::QueuedCalls(this)) {}

void ControllerModel::HandleReply(const link::ReplyEvent& message) {
    // Handled ahead of the shape test, which would refuse it because kShapes has no row for a
    // disconnect.
    if (message.Message() == link::WM_CTRL_DISCONNECTED) {
        state_.OnDisconnected();
        emit Disconnected();
        return;
    }
    if (!Acceptable(message)) {
        return;
    }
    Publish(message.Message(), message.Reply());
}

void ControllerModel::Publish(int message, std::span<const std::uint8_t> reply) {
    switch (message) {
    case link::WM_CTRL_CONNECTED:
        state_.OnConnected(reply.first<kReplySize>());
        emit Connected();
        break;
    case link::WM_CTRL_STATUS: {
        const link::MachineStatus status =
            link::DecodeMachineStatus(reply.first<link::kMachineStatusSize>());
        // The resolutions are fetched anew for each reply, so a changed define set takes effect
        // without telling the model.
        state_.OnStatus(status, resolutions_());
        emit StatusReceived(status);
        break;
    }
    case link::WM_CTRL_LEAD_CAL: {
        const records::LeadCalibration leads =
            records::DecodeLeadCalibration(reply.first<records::LeadCalibration::kReplySize>());
        state_.OnLeadCalibration(leads, resolutions_());
        emit LeadCalibrationReceived(leads);
        break;
    }
    case link::WM_CTRL_VOLUME: {
        // Decoding takes the protocol level the state holds at this moment, so that level must
        // already be right when volume data arrives.
        const records::VolumeData decoded = records::DecodeVolumeData(
            reply.first<records::VolumeData::kReplySize>(), state_.ProtocolLevel());
        bool openDialog = false;
        // OnVolume may set openDialog and its result decides whether anything is published.
        // Listeners then get the state's own volume data, not the local decoded record.
        if (state_.OnVolume(decoded, resolutions_(), openDialog)) {
            emit VolumeReceived(state_.VolumeData(), openDialog);
        }
        break;
    }
    case link::WM_CTRL_TEMP_SENSORS:
        // The state is not given this record, nor those of the cases below, so a listener that
        // connects late has to wait for the next reply.
        emit TemperaturesReceived(records::DecodeTemperatureSensors(
            reply.first<records::TemperatureSensors::kReplySize>()));
        break;
    case link::WM_CTRL_AXIS_FEEDBACK: {
        AxisFeedback feedback;
        for (std::size_t axis = 0; axis < feedback.size(); ++axis) {
            feedback[axis] =
                records::DecodeAxisTuningSample(reply.subspan(records::AxisTuningSampleOffset(axis))
                                                    .first<records::AxisTuningSample::kSize>());
        }
        emit AxisFeedbackReceived(feedback);
        break;
    }
    case link::WM_CTRL_SYNC_SETTINGS:
        emit SyncSettingsReceived(records::DecodeSyncSettings(
            RecordAt<kSyncSettingsOffset, records::SyncSettings::kSize>(reply)));
        break;
    case link::WM_CTRL_INDEX_COUNT: {
        IndexCounts counts;
        for (std::size_t axis = 0; axis < counts.size(); ++axis) {
            // Each axis's offset plus the record size has to stay within the 1020 bytes that
            // kShapes admits.
            counts[axis] =
                records::DecodeIndexCountRecord(reply.subspan(records::IndexCountOffset(axis))
                                                    .first<records::IndexCountRecord::kSize>());
        }
        emit IndexCountsReceived(counts);
        break;
    }
    case link::WM_CTRL_ZOOM_PARAMS:
        emit ZoomParamsReceived(records::DecodeZoomParams(
            RecordAt<records::kZoomParamsOffset, records::ZoomParams::kSize>(reply)));
        break;
    default:
        break;
    }
}

void ControllerModel::HandleLightModuleReplies(const std::vector<LongReply>& replies) {
    // A poll that raced with the link's loss must not bring back what the loss cleared.
    if (!LinkUp()) {
        return;
    }
    LightModules modules;
    // The shorter side ends the loop: two replies fill channels 0 and 1 and leave 2 and 3 empty,
    // and a fifth reply would be ignored. An empty list still emits the signal, with four empty
    // channels.
    for (std::size_t channel = 0; channel < modules.size() && channel < replies.size(); ++channel) {
        modules[channel] = records::DecodeLightModuleReply(replies[channel]);
    }
    emit LightModulesReceived(modules);
}

void ControllerModel::HandlePlatenReplies(const std::optional<LongReply>& versions,
                                          const std::optional<LongReply>& identity) {
    if (!LinkUp()) {
        return;
    }
    // Stays false when the version read failed, and an identity that did arrive is then ignored.
    bool present = false;
    if (versions) {
        const records::VersionRecord decoded = records::DecodeVersionRecord(*versions);
        present = decoded.platenPresent;
        emit VersionsReceived(decoded);
    }
    OptionalPlatenRecord platen;
    if (present && identity) {
        platen = records::DecodePlatenRecord(
            RecordAt<kPlatenRecordOffset, records::PlatenRecord::kSize>(*identity));
    }
    // Emitted even if both reads failed, as false with no record, so listeners hear of each check
    // made while the link is up.
    emit PlatenIdentityReceived(present, platen);
}

void ControllerModel::PostLightModuleReplies(std::vector<LongReply> replies) {
    // The closure owns the replies because it runs after the poll thread's call has returned. The
    // link is tested when it runs, not when it is posted.
    calls_->Post([this, replies = std::move(replies)] { HandleLightModuleReplies(replies); });
}

void ControllerModel::PostPlatenReplies(std::optional<LongReply> versions,
                                        std::optional<LongReply> identity) {
    calls_->Post([this, versions = std::move(versions), identity = std::move(identity)] {
        HandlePlatenReplies(versions, identity);
    });
}

} // namespace velmora::machine
