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
    void connect(std::uint32_t protocolLevel = 4) {
        ReplyBytes reply{};
        qToLittleEndian<std::uint32_t>(protocolLevel, reply.data() + 12);
        state.onConnected(reply);
        commands.calls.clear();
    }
    void status(bool calibration, bool volume, std::array<std::int32_t, 3> counts = {}) {
        link::MachineStatus record;
        record.machineFlags =
            static_cast<std::uint8_t>((calibration ? 1U : 0U) | (volume ? 2U : 0U));
        record.positionCounts = counts;
        state.onStatus(record, resolutions);
    }
    // Whether the state took the volume reply, and whether it asked for the dialog.
    std::pair<bool, bool> volume(const records::VolumeData& data) {
        bool show = false;
        const bool taken = state.onVolume(data, resolutions, show);
        return {taken, show};
    }

    RecordingCommands commands;
    ControllerState state{commands};
    Resolutions resolutions{{{1000, 4000}, {2000, 4000}, {0, 0}}};
};

TEST_F(ControllerStateTest, ConnectSendsModesTripBlockProbeSignalThenReadsParameters) {
    ReplyBytes reply{};
    state.onConnected(reply);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"mode", "limits", "probe 4098", "params"}));
    EXPECT_TRUE(state.linkUp());
    EXPECT_TRUE(state.firstStatusPending());

    commands.calls.clear();
    state.setTripMode(TripMode::Expected);
    state.onConnected(reply);
    EXPECT_EQ(commands.calls,
              (std::vector<std::string>{"mode", "limits", "sync", "probe 4096", "params"}));
    EXPECT_EQ(commands.lastTripBlock[0], 2);
}

TEST_F(ControllerStateTest, FirstStatusReadsVolumeAndOnlyAPresentCalibration) {
    struct Case {
        bool calibration;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{false, {"volume"}}, Case{true, {"leadcal", "volume"}}}) {
        connect();
        status(c.calibration, false);
        EXPECT_EQ(commands.calls, c.expected);
        EXPECT_FALSE(state.firstStatusPending());
        commands.calls.clear();
        status(c.calibration, false);
        EXPECT_TRUE(commands.calls.empty()) << "nothing changed on the second status";
    }
}

TEST_F(ControllerStateTest, PositionsUseTheLinearResolutionAndZeroWithoutOne) {
    connect();
    status(false, false, {1500, -4000, 99});
    EXPECT_DOUBLE_EQ(state.positionMm()[0], 1.5);
    EXPECT_DOUBLE_EQ(state.positionMm()[1], -2.0);
    EXPECT_DOUBLE_EQ(state.positionMm()[2], 0.0);
}

TEST_F(ControllerStateTest, VolumeBitRisingReadsAndShowsFallingZeroes) {
    connect();
    status(false, false);
    commands.calls.clear();
    status(false, true);
    EXPECT_EQ(commands.calls, std::vector<std::string>{"volume"});

    records::VolumeData counts;
    counts.counts[0] = {1000, -2000, 500, -500};
    counts.extra = {7, 8, 9};
    EXPECT_EQ(volume(counts), std::pair(true, true)) << "rising bit shows the dialog";
    EXPECT_TRUE(state.volumeValid());
    EXPECT_DOUBLE_EQ(state.volumeData().millimetres[0][1], -2.0);
    EXPECT_EQ(volume(counts), std::pair(true, false)) << "only once";

    commands.calls.clear();
    status(false, false);
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_FALSE(state.volumeValid());
    EXPECT_EQ(state.volumeData().extra[0], 0U);
    EXPECT_EQ(volume(counts), std::pair(false, false)) << "ignored while volumeKnown is clear";
    EXPECT_FALSE(state.volumeValid());
}

TEST_F(ControllerStateTest, OldControllersSendTheVolumeInMillimetres) {
    connect(3);
    status(false, true);
    records::VolumeData mm;
    mm.millimetres[2] = {1.5, -1.5, 1.0, -1.0};
    EXPECT_EQ(volume(mm), std::pair(true, true));
    EXPECT_DOUBLE_EQ(state.volumeData().millimetres[2][0], 1.5);
}

TEST_F(ControllerStateTest, LeadCalibrationComputesRatiosAndSetsTheFlag) {
    connect();
    status(true, false);
    state.onLeadCalibration({{1, 2, 3}, {4, 5, 6}, {2.0F, 4.0F, 8.0F}}, resolutions);
    EXPECT_TRUE(state.calibrationPresent());
    EXPECT_DOUBLE_EQ(state.rotaryToLinear()[0], 1000.0 * 2.0 / 4000.0);
    EXPECT_DOUBLE_EQ(state.rotaryToLinear()[2], 0.0);
    EXPECT_FLOAT_EQ(state.leadCal().calibrated[1], 5.0F);
}

TEST_F(ControllerStateTest, FindVolumeQuestionAndAnswers) {
    connect();
    EXPECT_TRUE(state.findVolumeNeedsQuestion()) << "before the first status";
    status(false, false);
    EXPECT_TRUE(state.findVolumeNeedsQuestion()) << "without a calibration";
    commands.calls.clear();
    state.findVolumeAnswered(false);
    EXPECT_TRUE(commands.calls.empty());
    state.findVolumeAnswered(true);
    EXPECT_EQ(commands.calls, std::vector<std::string>{"routine 2"});
    status(true, false);
    EXPECT_FALSE(state.findVolumeNeedsQuestion());
}

TEST_F(ControllerStateTest, ShutDownStopsCyclesAndReturnsTripModeToIgnore) {
    connect();
    state.setCycleRunning(true);
    state.setTripMode(TripMode::Expected);
    state.shutDown();
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"stop", "limits", "probe 4098"}));
    EXPECT_EQ(state.tripMode(), TripMode::Ignore);
    EXPECT_EQ(commands.lastTripBlock[0], 0);
    commands.calls.clear();
    state.shutDown();
    EXPECT_TRUE(commands.calls.empty());
}

TEST_F(ControllerStateTest, DisconnectClearsLinkAndCycles) {
    connect();
    state.setCycleRunning(true);
    state.onDisconnected();
    EXPECT_FALSE(state.linkUp());
    EXPECT_FALSE(state.cycleRunning());
}

} // namespace
} // namespace velmora::machine
