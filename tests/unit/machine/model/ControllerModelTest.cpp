// The controller model against replies laid out by the link's own encoders: each kind is decoded
// once into its record and published, refused replies publish nothing, and the connection state
// follows the connect and disconnection messages.

#include "machine/model/ControllerModel.h"

#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"
#include "machine/RecordingCommandPort.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::machine {
namespace {

// A reply as the dispatcher posts it: header bytes, the record encoded by fill, status in byte 3.
std::unique_ptr<link::ReplyEvent>
MakeReply(int message, std::uint8_t category, std::uint8_t code, std::size_t length,
          const std::function<void(std::span<std::uint8_t>)>& fill = {}, std::uint8_t status = 0) {
    // The buffer starts zeroed and takes the length the caller asks for, not the record's own
    // size, so a test can build a reply that is too short or too long, and bytes the encoder
    // leaves alone read as zero.
    std::vector<std::uint8_t> bytes(length, 0);
    if (fill) {
        fill(bytes);
    }
    // The header goes in after fill, because the record encoders are handed spans that may cover
    // these bytes; written earlier, the echo and status could be overwritten.
    bytes[0] = category;
    bytes[1] = code;
    bytes[3] = status;
    // The event takes ownership of a heap array, so the vector's contents are copied across. The
    // status travels twice, in byte 3 and as the event's own argument, and both must agree.
    auto copy = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(copy.get(), bytes.data(), length);
    return std::make_unique<link::ReplyEvent>(message, status, std::move(copy), length);
}

// A connect reply echoes category 10, code 0 and carries the protocol level as a little-endian
// 32-bit value at byte 12. The default of 4 selects the volume layout that uses linear counts.
std::unique_ptr<link::ReplyEvent> ConnectReply(std::uint32_t protocolLevel = 4) {
    return MakeReply(link::WM_CTRL_CONNECTED, 10, 0, 508, [=](std::span<std::uint8_t> b) {
        qToLittleEndian<std::uint32_t>(protocolLevel, b.data() + 12);
    });
}

std::unique_ptr<link::ReplyEvent> StatusReply(const link::MachineStatus& status,
                                              std::uint8_t statusByte = 0) {
    // Capturing status by reference is enough, since fill runs inside MakeReply and is not kept.
    // The statusByte is separate from the record, so a well-formed status can be sent with a
    // failed header.
    return MakeReply(
        link::WM_CTRL_STATUS, 10, 3, 508,
        [&](std::span<std::uint8_t> b) { link::EncodeMachineStatus(status, b.first<508>()); },
        statusByte);
}

// Feeds replies straight into the model on the test's own thread and records what it publishes.
// The connections are made in the constructor, before any reply, so events_ holds the link and
// status signals in order from the very first one. The port and resolutions are declared before
// model_ because it is constructed from them.
class ControllerModelTest : public ::testing::Test {
protected:
    ControllerModelTest() {
        QObject::connect(&model_, &ControllerModel::Connected, [this] { events_.push_back("up"); });
        QObject::connect(&model_, &ControllerModel::Disconnected,
                         [this] { events_.push_back("down"); });
        QObject::connect(&model_, &ControllerModel::StatusReceived,
                         [this](const link::MachineStatus& s) {
                             events_.push_back("status");
                             lastStatus_ = s;
                         });
    }

    void Handle(const std::unique_ptr<link::ReplyEvent>& reply) { model_.HandleReply(*reply); }

    velmora::test::RecordingCommandPort commands_;
    // One pair per axis. The first number is linear counts per millimetre, as the position checks
    // show; the second is the divisor in the rotary-to-linear factor. Z differs from the other
    // two, so a mix-up of axes changes the results.
    Resolutions resolutions_{{{1000, 4000}, {1000, 4000}, {500, 2000}}};
    ControllerModel model_{commands_, [this] { return resolutions_; }};
    std::vector<std::string> events_;
    std::optional<link::MachineStatus> lastStatus_;
};

TEST_F(ControllerModelTest, ConnectAndDisconnectDriveTheLinkState) {
    EXPECT_FALSE(model_.LinkUp());
    Handle(ConnectReply());
    EXPECT_TRUE(model_.LinkUp());
    EXPECT_TRUE(model_.State().FirstStatusPending());
    // A connect reply alone makes the model send these four requests, in this order; no status is
    // needed first.
    EXPECT_EQ(commands_.calls,
              (std::vector<std::string>{"mode", "limits", "probe 4098", "params"}));

    // The disconnection event carries no payload, so it cannot go through the length and echo
    // checks that the record replies must pass.
    model_.HandleReply(link::ReplyEvent(link::WM_CTRL_DISCONNECTED));
    EXPECT_FALSE(model_.LinkUp());
    EXPECT_EQ(events_, (std::vector<std::string>{"up", "down"}));

    Handle(ConnectReply());
    EXPECT_TRUE(model_.LinkUp());
    EXPECT_TRUE(model_.State().FirstStatusPending()) << "a new connection waits for its status";
}

TEST_F(ControllerModelTest, StatusIsDecodedOnceIntoStateAndSignal) {
    Handle(ConnectReply());
    link::MachineStatus sent;
    sent.machineState = 4;
    sent.pendantEStop = 2;
    sent.machineFlags = 0x01; // calibration present
    // At 1000, 1000 and 500 counts per millimetre, X gives 1500 / 1000 = 1.5 and Z gives 250 / 500
    // = 0.5.
    sent.positionCounts = {1500, -2000, 250};
    sent.axisStatus = {0x0018, 0x0208, 0x1808};
    sent.upgradeState = 2;
    // Drops the four requests sent on connection, so the list checked below holds only what the
    // status caused.
    commands_.calls.clear();
    Handle(StatusReply(sent));

    ASSERT_TRUE(lastStatus_);
    EXPECT_EQ(*lastStatus_, sent);
    // The record is checked in both places it ends up, the signal's argument and the stored state,
    // so the two cannot drift apart.
    EXPECT_EQ(model_.State().LastStatus(), sent);
    EXPECT_DOUBLE_EQ(model_.State().PositionMm()[0], 1.5);
    EXPECT_DOUBLE_EQ(model_.State().PositionMm()[2], 0.5);
    // The first status after a connection prompts these two reads, the volume one even though bit
    // 0x02 is clear in machineFlags.
    EXPECT_EQ(commands_.calls, (std::vector<std::string>{"leadcal", "volume"}));
}

TEST_F(ControllerModelTest, RefusedRepliesChangeNothingAndPublishNothing) {
    Handle(ConnectReply());
    // Removes the "up" left by the connection; from here on, one entry in events_ means a refused
    // reply was published.
    events_.clear();
    link::MachineStatus status;
    status.machineState = 5;
    std::vector<std::uint8_t> encoded(508);
    link::EncodeMachineStatus(status, std::span<std::uint8_t, 508>(encoded));
    // The smaller of the two sizes is copied: 32 bytes for the short reply, 508 for the long one,
    // whose remaining 512 bytes stay zero. The content is thus a genuine status in each case that
    // uses it.
    const auto fillStatus = [&](std::span<std::uint8_t> b) {
        std::copy_n(encoded.begin(), std::min(b.size(), encoded.size()), b.begin());
    };
    struct Case {
        const char* name;
        std::unique_ptr<link::ReplyEvent> reply;
    };
    // Each status case departs from an acceptable reply (code 3, 508 bytes, status 0) in one
    // respect only, so a failure names the check that let it through. The connect case has code 3
    // where 0 is expected.
    Case cases[] = {
        {"status byte set", MakeReply(link::WM_CTRL_STATUS, 10, 3, 508, fillStatus, 7)},
        {"wrong echo", MakeReply(link::WM_CTRL_STATUS, 10, 4, 508, fillStatus)},
        {"short reply", MakeReply(link::WM_CTRL_STATUS, 10, 3, 32, fillStatus)},
        {"long reply", MakeReply(link::WM_CTRL_STATUS, 10, 3, 1020, fillStatus)},
        {"connect echo wrong", MakeReply(link::WM_CTRL_CONNECTED, 10, 3, 508)},
        {"unknown message", MakeReply(link::WM_CTRL_FIRST, 10, 3, 508, fillStatus)},
    };
    for (const Case& c : cases) {
        Handle(c.reply);
        // events_ is not cleared between cases, so after a first failure the later cases fail as
        // well; the earliest name reported is the one to look at.
        EXPECT_TRUE(events_.empty()) << c.name;
        EXPECT_FALSE(model_.State().HasStatus()) << c.name;
    }

    // The same kinds of fault on the other records publish nothing either.
    int published = 0;
    // Taking any arguments lets one counter serve signals with different record types.
    const auto count = [&published](const auto&...) { ++published; };
    QObject::connect(&model_, &ControllerModel::LeadCalibrationReceived, count);
    QObject::connect(&model_, &ControllerModel::TemperaturesReceived, count);
    QObject::connect(&model_, &ControllerModel::IndexCountsReceived, count);
    QObject::connect(&model_, &ControllerModel::SyncSettingsReceived, count);
    // In turn: a status byte of 1, code 71 where 70 is accepted, 508 bytes where index counts need
    // 1020, and a status byte of 3.
    Handle(MakeReply(link::WM_CTRL_LEAD_CAL, 11, 20, 508, {}, 1));
    Handle(MakeReply(link::WM_CTRL_TEMP_SENSORS, 12, 71, 508));
    Handle(MakeReply(link::WM_CTRL_INDEX_COUNT, 11, 19, 508));
    Handle(MakeReply(link::WM_CTRL_SYNC_SETTINGS, 12, 30, 508, {}, 3));
    EXPECT_EQ(published, 0);
}

TEST_F(ControllerModelTest, EveryRecordKindArrivesDecoded) {
    Handle(ConnectReply());

    // The values are all distinct, and the ones set below sit at differing axes and at high
    // indexes such as 19 and 63, so a swapped axis, a wrong stride or an array cut short shows up
    // in the comparison.
    records::LeadCalibration leads{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    records::TemperatureSensors sensors;
    sensors.sensors[3].celsius = 21.5F;
    sensors.sensors[19].location = 7;
    AxisFeedback feedback;
    feedback[1].linPosErr = -12;
    feedback[2].current = 1.25F;
    records::SyncSettings sync;
    sync.triggerPeriod = 12345;
    sync.outputDelays[7] = 9;
    IndexCounts counts;
    counts[0].count = 3;
    counts[2].ring[63] = -77;
    records::ZoomParams zoom;
    zoom.values[records::ZoomParams::SettleWindow] = 0.5F;

    // Empty optionals tell a signal that never came from one that brought a default record; an
    // empty optional compares unequal to any record.
    std::optional<records::LeadCalibration> gotLeads;
    std::optional<records::TemperatureSensors> gotSensors;
    std::optional<AxisFeedback> gotFeedback;
    std::optional<records::SyncSettings> gotSync;
    std::optional<IndexCounts> gotCounts;
    std::optional<records::ZoomParams> gotZoom;
    QObject::connect(&model_, &ControllerModel::LeadCalibrationReceived,
                     [&](const records::LeadCalibration& r) { gotLeads = r; });
    QObject::connect(&model_, &ControllerModel::TemperaturesReceived,
                     [&](const records::TemperatureSensors& r) { gotSensors = r; });
    QObject::connect(&model_, &ControllerModel::AxisFeedbackReceived,
                     [&](const AxisFeedback& r) { gotFeedback = r; });
    QObject::connect(&model_, &ControllerModel::SyncSettingsReceived,
                     [&](const records::SyncSettings& r) { gotSync = r; });
    QObject::connect(&model_, &ControllerModel::IndexCountsReceived,
                     [&](const IndexCounts& r) { gotCounts = r; });
    QObject::connect(&model_, &ControllerModel::ZoomParamsReceived,
                     [&](const records::ZoomParams& r) { gotZoom = r; });

    Handle(MakeReply(link::WM_CTRL_LEAD_CAL, 11, 20, 508, [&](std::span<std::uint8_t> b) {
        records::EncodeLeadCalibration(leads, b.first<508>());
    }));
    Handle(MakeReply(link::WM_CTRL_TEMP_SENSORS, 12, 70, 508, [&](std::span<std::uint8_t> b) {
        records::EncodeTemperatureSensors(sensors, b.first<508>());
    }));
    // Three 72-byte samples share one reply, each at the offset its axis is given; the model has
    // to split them by the same offsets.
    Handle(MakeReply(link::WM_CTRL_AXIS_FEEDBACK, 11, 38, 508, [&](std::span<std::uint8_t> b) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            records::EncodeAxisTuningSample(
                feedback[axis], b.subspan(records::AxisTuningSampleOffset(axis)).first<72>());
        }
    }));
    // The record follows the four header bytes and fills bytes 4 to 67.
    Handle(MakeReply(link::WM_CTRL_SYNC_SETTINGS, 12, 30, 508, [&](std::span<std::uint8_t> b) {
        records::EncodeSyncSettings(sync, b.subspan<4, 64>());
    }));
    // This kind needs the long reply: three records of 264 bytes come to 792, more than 508 bytes
    // can hold.
    Handle(MakeReply(link::WM_CTRL_INDEX_COUNT, 11, 19, 1020, [&](std::span<std::uint8_t> b) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            records::EncodeIndexCountRecord(
                counts[axis], b.subspan(records::IndexCountOffset(axis)).first<264>());
        }
    }));
    Handle(MakeReply(link::WM_CTRL_ZOOM_PARAMS, 11, 51, 508, [&](std::span<std::uint8_t> b) {
        records::EncodeZoomParams(zoom, b.subspan<records::kZoomParamsOffset, 68>());
    }));

    EXPECT_EQ(gotLeads, leads);
    EXPECT_EQ(model_.State().LeadCal(), leads);
    // The factor is the axis's linear resolution times the first value of the third lead triple,
    // over the second resolution number: 1000 * 7 / 4000 = 1.75.
    EXPECT_DOUBLE_EQ(model_.State().RotaryToLinear()[0], 1000.0 * 7.0 / 4000.0);
    EXPECT_EQ(gotSensors, sensors);
    EXPECT_EQ(gotFeedback, feedback);
    EXPECT_EQ(gotSync, sync);
    EXPECT_EQ(gotCounts, counts);
    EXPECT_EQ(gotZoom, zoom);
}

// The connect reply's protocol level picks the layout: 4 and above send linear counts that the
// model divides by the axis's linear resolution, 3 and below send millimetres as doubles.
TEST_F(ControllerModelTest, VolumeIsPublishedInMillimetresOnlyWhileTheVolumeIsKnown) {
    struct Case {
        std::uint32_t protocolLevel;
        records::VolumeData sent;
    };
    Case counts{4, {}};
    // Divided by 500 these become 2.0, -1.0, 0.5 and -0.5, the same figures the other case sends
    // as doubles, so one expectation serves both layouts.
    counts.sent.counts[2] = {1000, -500, 250, -250}; // Z: 500 counts per mm
    counts.sent.extra = {1, 2, 3};
    Case doubles{3, {}};
    doubles.sent.millimetres[2] = {2.0, -1.0, 0.5, -0.5};
    doubles.sent.extra = {4, 5, 6};
    for (const Case& c : {counts, doubles}) {
        SCOPED_TRACE(c.protocolLevel);
        // A fresh model for each case keeps the protocol level and the volume-known bit of the
        // first from reaching the second.
        ControllerModel model{commands_, [this] { return resolutions_; }};
        std::vector<std::pair<records::VolumeData, bool>> got;
        QObject::connect(
            &model, &ControllerModel::VolumeReceived,
            [&](const records::VolumeData& v, bool open) { got.emplace_back(v, open); });
        const auto reply = [&] {
            return MakeReply(link::WM_CTRL_VOLUME, 11, 15, 508, [&](std::span<std::uint8_t> b) {
                // The encoder gets the same level the connect reply announces; if they differed,
                // the model would decode the bytes with the wrong layout.
                records::EncodeVolumeData(c.sent, c.protocolLevel, b.first<508>());
            });
        };
        model.HandleReply(*ConnectReply(c.protocolLevel));

        // Sent before any status, this reply is dropped, not held back: after the status arrives
        // the same reply must be sent again, and only one is published.
        model.HandleReply(*reply());
        EXPECT_TRUE(got.empty()) << "no status has said the volume is known";

        link::MachineStatus known;
        known.machineFlags = 0x02;
        model.HandleReply(*StatusReply(known));
        model.HandleReply(*reply());
        ASSERT_EQ(got.size(), 1U);
        // The flag is true here because the status took bit 0x02 from clear to set just before
        // this volume arrived.
        EXPECT_TRUE(got[0].second) << "the bit rose: the dialog is asked for";
        EXPECT_EQ(got[0].first.millimetres[2], (std::array<double, 4>{2.0, -1.0, 0.5, -0.5}));
        EXPECT_EQ(got[0].first.extra, c.sent.extra);
        EXPECT_TRUE(model.State().VolumeValid());
    }
}

TEST_F(ControllerModelTest, LightModulesEndAtTheFirstFailedChannel) {
    Handle(ConnectReply());
    std::optional<LightModules> got;
    QObject::connect(&model_, &ControllerModel::LightModulesReceived,
                     [&](const LightModules& m) { got = m; });
    records::LightModuleReply present;
    present.present = true;
    present.channelCount = 12;
    LongReply first{};
    records::EncodeLightModuleReply(present, first);
    LongReply second{};
    records::EncodeLightModuleReply(records::LightModuleReply{}, second);

    // Two replies for four channels stand for a poll that stopped at the third.
    model_.HandleLightModuleReplies({first, second});
    ASSERT_TRUE(got);
    ASSERT_TRUE((*got)[0]);
    EXPECT_EQ((*got)[0]->channelCount, 12U);
    // A filled slot means the channel answered, even when its record says no module is present; an
    // empty slot means it was not read. Callers must test the slot before looking at present.
    ASSERT_TRUE((*got)[1]);
    EXPECT_FALSE((*got)[1]->present);
    EXPECT_FALSE((*got)[2]);
    EXPECT_FALSE((*got)[3]);
}

TEST_F(ControllerModelTest, PlatenCheckPublishesPresenceAndIdentity) {
    std::vector<std::pair<bool, OptionalPlatenRecord>> got;
    int versions = 0;
    QObject::connect(
        &model_, &ControllerModel::PlatenIdentityReceived,
        [&](bool present, const OptionalPlatenRecord& r) { got.emplace_back(present, r); });
    QObject::connect(&model_, &ControllerModel::VersionsReceived,
                     [&](const records::VersionRecord&) { ++versions; });
    const auto versionReply = [](bool platen) {
        records::VersionRecord record;
        record.platenPresent = platen;
        LongReply reply{};
        records::EncodeVersionRecord(record, reply);
        return reply;
    };
    records::PlatenRecord identity = records::ErasedPlatenRecord();
    identity.modelCode = 42;
    LongReply identityReply{};
    // The identity occupies 98 bytes after the four-byte header, so the span is cut to exactly
    // that part of the reply.
    records::EncodePlatenRecord(identity, std::span<std::uint8_t>(identityReply).subspan<4, 98>());
    Handle(ConnectReply());

    // The four calls cover both reads good, identity missing, no platen despite an identity reply,
    // and no version reply. Each publishes one identity signal, in call order.
    model_.HandlePlatenReplies(versionReply(true), identityReply);
    model_.HandlePlatenReplies(versionReply(true), std::nullopt);
    model_.HandlePlatenReplies(versionReply(false), identityReply);
    model_.HandlePlatenReplies(std::nullopt, std::nullopt);

    ASSERT_EQ(got.size(), 4U);
    EXPECT_TRUE(got[0].first);
    ASSERT_TRUE(got[0].second);
    EXPECT_EQ(got[0].second->modelCode, 42);
    EXPECT_EQ(got[1], std::pair(true, OptionalPlatenRecord{})) << "identity read failed";
    EXPECT_EQ(got[2], std::pair(false, OptionalPlatenRecord{})) << "no platen: no identity";
    EXPECT_EQ(got[3], std::pair(false, OptionalPlatenRecord{})) << "version read failed";
    // Versions are published for each version reply that decodes, with or without a platen; only
    // the fourth call, which has none, adds nothing.
    EXPECT_EQ(versions, 3);

    model_.HandleReply(link::ReplyEvent(link::WM_CTRL_DISCONNECTED));
    model_.HandlePlatenReplies(versionReply(true), identityReply);
    model_.HandleLightModuleReplies({identityReply});
    EXPECT_EQ(got.size(), 4U) << "a poll that ended after the link's loss is dropped";
}

TEST_F(ControllerModelTest, RepliesPostedFromAnotherThreadArriveOnTheModelsThread) {
    std::optional<LightModules> got;
    std::thread::id receivedOn;
    // Connected without a receiver object, the lambda runs on whichever thread emits the signal,
    // so the recorded id shows where the model did its work.
    QObject::connect(&model_, &ControllerModel::LightModulesReceived, [&](const LightModules& m) {
        got = m;
        receivedOn = std::this_thread::get_id();
    });
    // The link must be up first, since poll results are dropped once it is down.
    Handle(ConnectReply());
    LongReply reply{};
    records::LightModuleReply present;
    present.present = true;
    records::EncodeLightModuleReply(present, reply);
    // Joining before got is read rules out a race and proves the post has finished, so an empty
    // got means the delivery is queued, not late.
    std::thread poster([&] { model_.PostLightModuleReplies({reply, reply, reply, reply}); });
    poster.join();
    EXPECT_FALSE(got) << "nothing is delivered before the event loop runs";
    QCoreApplication::processEvents();
    ASSERT_TRUE(got);
    // The last slot is checked because it is filled only if all four replies made the crossing.
    EXPECT_TRUE((*got)[3] && (*got)[3]->present);
    EXPECT_EQ(receivedOn, std::this_thread::get_id());
}

} // namespace
} // namespace velmora::machine
