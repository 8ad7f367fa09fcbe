/*
 * Drives the controller state by hand through connect, status and reply events, and compares the
 * commands it sends with an exact, ordered list. The state talks to a recording port that notes
 * each command as a short string and can be told to refuse some. Connecting comes first and sends
 * the set-up commands, and the first status after it triggers the reads. Later statuses act only
 * on changes, such as the volume flag rising or falling. Most tests clear the recorded calls
 * before the step they check, so a list holds that step's commands alone.
 */
#include "machine/ControllerState.h"

#include "machine/RecordingCommandPort.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace velmora::machine {
namespace {

using RecordingCommands = test::RecordingCommandPort;

class ControllerStateTest : public ::testing::Test {
protected:
    // Connects at a given protocol level and then drops the set-up commands, so a test sees just
    // what follows.
    void Connect(std::uint32_t protocolLevel = 4) {
        ReplyBytes reply{};
        // The level is read from byte 12 of the reply, little-endian. It decides whether volume
        // data arrives in counts or in millimetres.
        qToLittleEndian<std::uint32_t>(protocolLevel, reply.data() + 12);
        state_.OnConnected(reply);
        commands_.calls.clear();
    }
    void Status(bool calibration, bool volume, std::array<std::int32_t, 3> counts = {}) {
        link::MachineStatus record;
        // Bit 0 is calibration present and bit 1 is volume known, the same bits MachineStatus
        // decodes.
        record.machineFlags =
            static_cast<std::uint8_t>((calibration ? 1U : 0U) | (volume ? 2U : 0U));
        record.positionCounts = counts;
        state_.OnStatus(record, resolutions_);
    }
    // Whether the state took the volume reply, and whether it asked for the dialog.
    std::pair<bool, bool> Volume(const records::VolumeData& data) {
        bool show = false;
        const bool taken = state_.OnVolume(data, resolutions_, show);
        return {taken, show};
    }

    RecordingCommands commands_;
    ControllerState state_{commands_};
    // Linear then rotary resolution for each axis. The third axis has none, which exercises the
    // zero-resolution path.
    Resolutions resolutions_{{{1000, 4000}, {2000, 4000}, {0, 0}}};
};

TEST_F(ControllerStateTest, ConnectSendsModesTripBlockProbeSignalThenReadsParameters) {
    ReplyBytes reply{};
    state_.OnConnected(reply);
    EXPECT_EQ(commands_.calls,
              (std::vector<std::string>{"mode", "limits", "probe 4098", "params"}));
    EXPECT_TRUE(state_.LinkUp());
    EXPECT_TRUE(state_.FirstStatusPending());

    commands_.calls.clear();
    // Only stores the mode: the expected list below holds a single set-up sequence, so nothing was
    // sent here. The next connect sends the block for the stored mode, adds the sync command and
    // uses probe value 4096 instead of 4098.
    state_.SetTripMode(TripMode::Expected);
    state_.OnConnected(reply);
    EXPECT_EQ(commands_.calls,
              (std::vector<std::string>{"mode", "limits", "sync", "probe 4096", "params"}));
    EXPECT_EQ(commands_.lastTripBlock[0], 2);
}

TEST_F(ControllerStateTest, FirstStatusReadsVolumeAndOnlyAPresentCalibration) {
    struct Case {
        bool calibration;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{false, {"volume"}}, Case{true, {"leadcal", "volume"}}}) {
        // Connecting again makes the next status a first one, so the second case starts fresh on
        // the same object.
        Connect();
        Status(c.calibration, false);
        EXPECT_EQ(commands_.calls, c.expected);
        EXPECT_FALSE(state_.FirstStatusPending());
        commands_.calls.clear();
        Status(c.calibration, false);
        EXPECT_TRUE(commands_.calls.empty()) << "nothing changed on the second status";
    }
}

TEST_F(ControllerStateTest, PositionsUseTheLinearResolutionAndZeroWithoutOne) {
    Connect();
    // Each axis divides by its own linear resolution: 1500 / 1000 = 1.5 and -4000 / 2000 = -2.0.
    // The 99 counts on the axis without a resolution read as 0.
    Status(false, false, {1500, -4000, 99});
    EXPECT_DOUBLE_EQ(state_.PositionMm()[0], 1.5);
    EXPECT_DOUBLE_EQ(state_.PositionMm()[1], -2.0);
    EXPECT_DOUBLE_EQ(state_.PositionMm()[2], 0.0);
}

TEST_F(ControllerStateTest, VolumeBitRisingReadsAndShowsFallingZeroes) {
    Connect();
    Status(false, false);
    commands_.calls.clear();
    // The rising volume flag does two things: it requests the data now and arms the dialog for the
    // reply that follows.
    Status(false, true);
    EXPECT_EQ(commands_.calls, std::vector<std::string>{"volume"});

    records::VolumeData counts;
    // Index 0 uses the first axis, so -2000 counts at 1000 per millimetre become -2.0.
    counts.counts[0] = {1000, -2000, 500, -500};
    counts.extra = {7, 8, 9};
    EXPECT_EQ(Volume(counts), std::pair(true, true)) << "rising bit shows the dialog";
    EXPECT_TRUE(state_.VolumeValid());
    EXPECT_DOUBLE_EQ(state_.VolumeData().millimetres[0][1], -2.0);
    EXPECT_EQ(Volume(counts), std::pair(true, false)) << "only once";

    commands_.calls.clear();
    Status(false, false);
    EXPECT_TRUE(commands_.calls.empty());
    EXPECT_FALSE(state_.VolumeValid());
    EXPECT_EQ(state_.VolumeData().extra[0], 0U);
    // A reply can arrive after the flag has dropped. Taking it would bring back a volume the
    // controller no longer vouches for.
    EXPECT_EQ(Volume(counts), std::pair(false, false)) << "ignored while volumeKnown is clear";
    EXPECT_FALSE(state_.VolumeValid());
}

TEST_F(ControllerStateTest, OldControllersSendTheVolumeInMillimetres) {
    Connect(3);
    Status(false, true);
    records::VolumeData mm;
    // Level 3 data is used as it comes. Index 2 has no resolution here, so a value converted from
    // counts could not come out as 1.5.
    mm.millimetres[2] = {1.5, -1.5, 1.0, -1.0};
    EXPECT_EQ(Volume(mm), std::pair(true, true));
    EXPECT_DOUBLE_EQ(state_.VolumeData().millimetres[2][0], 1.5);
}

TEST_F(ControllerStateTest, LeadCalibrationComputesRatiosAndSetsTheFlag) {
    Connect();
    Status(true, false);
    // The three groups hold three values per axis: the second is the calibrated set and the third
    // is the lead that enters the ratio.
    state_.OnLeadCalibration({{1, 2, 3}, {4, 5, 6}, {2.0F, 4.0F, 8.0F}}, resolutions_);
    EXPECT_TRUE(state_.CalibrationPresent());
    // Linear resolution times lead over rotary resolution: 1000 * 2 / 4000 = 0.5. The third axis
    // has a rotary resolution of 0 and gives 0.0 instead of dividing by it.
    EXPECT_DOUBLE_EQ(state_.RotaryToLinear()[0], 1000.0 * 2.0 / 4000.0);
    EXPECT_DOUBLE_EQ(state_.RotaryToLinear()[2], 0.0);
    EXPECT_FLOAT_EQ(state_.LeadCal().calibrated[1], 5.0F);
}

// Find Volume asks before it drives the axes, calibrated or not, and Cancel sends nothing.
TEST_F(ControllerStateTest, FindVolumeQuestionAndAnswers) {
    const QString noCalibration = QStringLiteral(
        "No calibration currently exists for the machine. Please remove any objects from the "
        "stage before continuing.\n");
    Connect();
    EXPECT_EQ(state_.FindVolumeQuestion(), noCalibration) << "before the first status";
    Status(false, false);
    EXPECT_EQ(state_.FindVolumeQuestion(), noCalibration) << "without a calibration";
    commands_.calls.clear();
    // The answer alone decides whether the routine starts. Asking for the question text sends
    // nothing.
    state_.FindVolumeAnswered(false);
    EXPECT_TRUE(commands_.calls.empty());
    state_.FindVolumeAnswered(true);
    EXPECT_EQ(commands_.calls, std::vector<std::string>{"routine 2"});

    Status(true, false);
    EXPECT_TRUE(state_.FindVolumeQuestion().contains(
        QStringLiteral("Please remove any objects from the stage before continuing.")));
    EXPECT_NE(state_.FindVolumeQuestion(), noCalibration);
    commands_.calls.clear();
    EXPECT_FALSE(state_.FindVolumeAnswered(false));
    EXPECT_TRUE(commands_.calls.empty()) << "Cancel sends nothing, calibration or not";
    EXPECT_TRUE(state_.FindVolumeAnswered(true));
    EXPECT_EQ(commands_.calls, std::vector<std::string>{"routine 2"});
}

TEST_F(ControllerStateTest, ShutDownStopsCyclesAndReturnsTripModeToIgnore) {
    Connect();
    // Neither this nor SetTripMode sends a command, so the list below comes from ShutDown alone.
    state_.SetCycleRunning(true);
    state_.SetTripMode(TripMode::Expected);
    state_.ShutDown();
    EXPECT_EQ(commands_.calls, (std::vector<std::string>{"stop", "limits", "probe 4098"}));
    EXPECT_EQ(state_.CurrentTripMode(), TripMode::Ignore);
    EXPECT_EQ(commands_.lastTripBlock[0], 0);
    commands_.calls.clear();
    // A second call finds no running cycle and the mode already at Ignore, so it has nothing left
    // to send.
    state_.ShutDown();
    EXPECT_TRUE(commands_.calls.empty());
}

// A new trip mode sends its block and sets the probe up; the mode in force sends nothing. The
// answer says whether the controller took every command, whichever of them it refused.
TEST_F(ControllerStateTest, ChangeTripModeSendsTheBlockAndTheProbeSetUp) {
    struct Case {
        TripMode from;
        TripMode to;
        std::vector<std::string> refused;
        std::vector<std::string> calls;
        bool taken;
    };
    // The refused rows still expect the full list of calls: a refusal does not stop the remaining
    // commands, it only turns the result false. Leaving Ignore needs the sync command, returning
    // to it does not.
    const Case cases[] = {
        {TripMode::Ignore, TripMode::Ignore, {}, {}, true},
        {TripMode::Ignore, TripMode::Unexpected, {}, {"limits", "sync", "probe 4096"}, true},
        {TripMode::Ignore, TripMode::Expected, {"limits"}, {"limits", "sync", "probe 4096"}, false},
        {TripMode::Ignore, TripMode::Expected, {"sync"}, {"limits", "sync", "probe 4096"}, false},
        {TripMode::Unexpected, TripMode::Ignore, {}, {"limits", "probe 4098"}, true},
        {TripMode::Expected, TripMode::Ignore, {"probe 4098"}, {"limits", "probe 4098"}, false},
    };
    for (const Case& c : cases) {
        // Sets the starting mode without sending, so a row does not depend on where the previous
        // one ended.
        state_.SetTripMode(c.from);
        commands_.calls.clear();
        // Assigned for every row, which also clears the refusals of the row before.
        commands_.refused = c.refused;
        EXPECT_EQ(state_.ChangeTripMode(c.to), c.taken);
        EXPECT_EQ(commands_.calls, c.calls);
        // The new mode is in force even when a command was refused, so a caller must look at the
        // result and not at the mode.
        EXPECT_EQ(state_.CurrentTripMode(), c.to);
        EXPECT_EQ(state_.ProbeTripBlock()[1], c.to == TripMode::Ignore ? 0 : 2);
    }
}

// The cycle flag has to drop with the link, or the next connection would start with a cycle marked
// as running.
TEST_F(ControllerStateTest, DisconnectClearsLinkAndCycles) {
    Connect();
    state_.SetCycleRunning(true);
    state_.OnDisconnected();
    EXPECT_FALSE(state_.LinkUp());
    EXPECT_FALSE(state_.CycleRunning());
}

} // namespace
} // namespace velmora::machine
