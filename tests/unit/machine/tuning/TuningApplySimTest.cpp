// Apply against the simulated controller: the blocks read back hold what was written, and a write
// the controller refuses leaves the read copies showing what it really holds.
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/LinkContext.h"
#include "machine/ControllerState.h"
#include "machine/LinkCommandPort.h"
#include "machine/LogFolder.h"
#include "machine/RecordingWarningWindow.h"
#include "machine/access/AccessGate.h"
#include "machine/configuration/ConfigWorkflow.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "machine/tuning/TuningPresenter.h"
#include "machine/tuning/UnstoredTuning.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QtEndian>
#include <chrono>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

// The texts lie in an array indexed by the enum value.
std::size_t At(TuningField field) {
    return static_cast<std::size_t>(field);
}

// The presenter runs here on the real command port, parameter store and controller state, with
// only the device behind the link simulated. Tests change values through Apply and then compare
// three views: the controller read directly, the copies in store_.read, and the record of unstored
// values.
class TuningApplySimTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.SetPath(dir_.File(QStringLiteral("logs")));
        ASSERT_TRUE(access_.SubmitEngineeringPassword(QStringLiteral("open")));
        // As the frame follows the controller's stores and reloads.
        port_.SetFlashListener([this](FlashEvent event) {
            // This is the only way unstored_ hears of a store or a reload. Any event other than
            // Stored counts as a reload, so a further kind of event would need its own branch.
            event == FlashEvent::Stored ? unstored_.Stored() : unstored_.Reloaded();
        });
        presenter_.AttachUnstored(&unstored_);
        presenter_.SetUp();
        Connect();
    }

    // The link supervisor's handshake, then the frame's order: every block is read on connection
    // before the unstored record and the view hear of it.
    void Connect() {
        ASSERT_EQ(link_.device.Open(build::kUsbVendorId, build::kUsbProductId), 0);
        link_.connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        ASSERT_TRUE(link::CMD_CONNECT(link_, reply));
        // The connection value is built from two little-endian words of the handshake reply, at
        // bytes 12 and 16. It is stored before handshaken is set, so code that sees the flag finds
        // the value in place.
        link_.connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link_.handshaken.store(true);
        // The blocks are read in the next step, so the controller's initialization time has to be
        // over by then.
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        state_.OnConnected(std::span(reply).first<kReplySize>());
        // Gets the copies OnConnected has just read. Called earlier, it would judge the applied
        // values by blocks from before the link went down.
        unstored_.Reconnected(store_.read.tuning, store_.read.define);
        presenter_.OnConnected();
    }

    void Disconnect() {
        // The flags go down before the device is closed, and the state and the presenter hear of
        // it last, when the link is already gone.
        link_.handshaken.store(false);
        link_.connected.store(0);
        link_.device.Close();
        state_.OnDisconnected();
        presenter_.OnDisconnected();
    }

    // Reads over the link and past store_, so a test can hold the store's copies against what the
    // controller really has. A failed read fails the test but still returns the zeroed set, as a
    // function with a return value cannot use ASSERT.
    config::AxisTuningSet ControllerTuning() {
        config::AxisTuningSet set{};
        EXPECT_TRUE(config::ReadTuningSet(link_, set));
        return set;
    }
    config::AxisDefineSet ControllerDefine() {
        config::AxisDefineSet set{};
        EXPECT_TRUE(config::ReadDefineSet(link_, set));
        return set;
    }

    // Most members hold references to ones declared above them, so the order is also the order of
    // construction and must be kept: link before port, port before state, state before presenter.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    link::LinkContext link_{sim::MakeSimBackend(machine_)};
    config::ParameterStore store_;
    LinkCommandPort port_{link_, store_};
    ControllerState state_{port_};
    test::TempDir dir_;
    LogFolder folder_;
    CycleFiles files_{folder_};
    AxisMotion motion_{port_, state_, files_};
    // The first check accepts exactly the password SetUp submits; the second refuses every text.
    AccessGate access_{[](const QString& typed) { return typed == QLatin1String("open"); },
                       [](const QString&) { return false; }};
    test::RecordingWarningWindow window_;
    EStopWarning warning_{window_};
    UnstoredTuning unstored_;
    TuningPresenter presenter_{port_, state_, store_, access_, warning_, motion_};
};

TEST_F(TuningApplySimTest, TheControllerHoldsWhatApplyWroteAndTheReadCopiesShowIt) {
    ASSERT_TRUE(presenter_.SelectAxis(kAxisZ, presenter_.ShownMoveForm()));
    // Taken after the axis was selected, so the fields left alone carry the values of Z and not
    // those of the axis shown before.
    TuningFieldTexts texts = presenter_.Screen().fields;
    texts[At(TuningField::Kvp)] = QStringLiteral("0.75");
    texts[At(TuningField::Kpp)] = QStringLiteral("42.5");
    // Sync Err lives in the define block, the other three in the tuning block, so this one Apply
    // has to write both.
    texts[At(TuningField::SyncErr)] = QStringLiteral("321");
    texts[At(TuningField::VelLowPass)] = QStringLiteral("450");
    // Z is index 2 of the set. The copy from before shows that X and Y, indexes 0 and 1, come
    // through the write unchanged.
    const config::AxisTuningSet before = ControllerTuning();

    const ApplyOutcome outcome = presenter_.Apply(texts);
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.readBack);
    EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();

    const config::AxisTuningSet tuning = ControllerTuning();
    const config::AxisDefineSet define = ControllerDefine();
    // 0.75 and 42.5 have exact float values, so an exact comparison holds.
    EXPECT_EQ(tuning[2].fVelKp, 0.75F);
    EXPECT_EQ(tuning[2].fPosKp, 42.5F);
    EXPECT_EQ(tuning[2].uiLPFFreq, 450U);
    EXPECT_EQ(define[2].uiSyncErrWindow, 321U);
    EXPECT_EQ(tuning[0], before[0]);
    EXPECT_EQ(tuning[1], before[1]);
    EXPECT_EQ(store_.read.tuning, tuning);
    EXPECT_EQ(store_.read.define, define);
    EXPECT_EQ(presenter_.Screen().fields[At(TuningField::Kpp)], QStringLiteral("42.5"));
}

TEST_F(TuningApplySimTest, ARefusedWriteShowsWhatTheControllerKept) {
    const float kept = ControllerTuning()[0].fVelKi;
    // Only the tuning write is refused; the checks below show that the define block still goes
    // through.
    machine_->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Refuse, sim::CommandId{11, 31}, 1);
    });
    TuningFieldTexts texts = presenter_.Screen().fields;
    // An offset from the value read, so it differs from the kept one whatever the factory value
    // is, and a write taken by mistake would show.
    texts[At(TuningField::Kvi)] = QString::number(static_cast<double>(kept) + 5.0);
    texts[At(TuningField::SyncErr)] = QStringLiteral("654");

    const ApplyOutcome outcome = presenter_.Apply(texts);
    // One refused block is enough for written to be false, even though the other was taken. The
    // read back still takes place, and it is what brings the read copies in line with this
    // half-done state.
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.readBack);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("did not accept the tuning parameters")))
        << outcome.message.toStdString();
    EXPECT_EQ(ControllerTuning()[0].fVelKi, kept);
    EXPECT_EQ(store_.read.tuning[0].fVelKi, kept);
    // The define block was taken.
    EXPECT_EQ(ControllerDefine()[0].uiSyncErrWindow, 654U);
    EXPECT_EQ(store_.read.define[0].uiSyncErrWindow, 654U);
}

// Kvp of X from 40 to 55, then the link goes down and comes back: with the controller restarted
// in between only a stored value is still there, and an unstored one is reported gone rather
// than left marked; without a restart the controller still runs on the unstored value.
TEST_F(TuningApplySimTest, OnlyAStoredGainSurvivesARestart) {
    // The last three members are what must hold after the reconnection: the gain the controller
    // runs on, whether X is still marked as unstored, and whether the notice speaks of a restart.
    struct Case {
        const char* name;
        bool store;
        bool restart;
        float kvpAfter;
        bool markedAfter;
        bool toldGone;
    };
    const Case cases[] = {
        {"stored, restarted", true, true, 55.0F, false, false},
        {"not stored, restarted", false, true, 40.0F, false, true},
        {"not stored, link dropped", false, false, 55.0F, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so each relies on the one before having left 40 stored. A
        // failed cleanup is caught here instead of showing up as a wrong result further down.
        ASSERT_EQ(ControllerTuning()[0].fVelKp, 40.0F); // the factory value, as stored
        TuningFieldTexts texts = presenter_.Screen().fields;
        texts[At(TuningField::Kvp)] = QStringLiteral("55");
        ASSERT_TRUE(presenter_.Apply(texts).written);
        EXPECT_TRUE(unstored_.Unstored(kAxisX));
        EXPECT_EQ(presenter_.StoreMark(), QStringLiteral("Not stored in the controller"));
        if (c.store) {
            int asked = 0;
            // The callback counts the questions and agrees to each, since ++asked is above 0 from
            // the first call on.
            EXPECT_EQ(StoreConfiguration(port_, store_, 1'700'000'000,
                                         [&asked](const QString&) { return ++asked > 0; }),
                      StoreOutcome::Stored);
            EXPECT_EQ(asked, 1); // the factory identity is no engineering model
            // Cleared through the flash listener set in SetUp; the test itself does not touch
            // unstored_.
            EXPECT_FALSE(unstored_.Any());
            EXPECT_EQ(presenter_.StoreMark(), QString());
        }
        Disconnect();
        if (c.restart) {
            machine_->Restart();
            // The restart takes machine time, and the stepped clock does not move by itself.
            // Without this step Connect would meet a controller that is still down.
            clock_->Advance(sim::SimulatedMachine::kRestartDowntime + 10ms);
        }
        Connect();
        // In the second case 55 was applied but not stored, so the restart brings back 40: X is no
        // longer marked and the notice tells of the loss. In the third the controller never
        // restarted, so 55 and the mark both stay.
        EXPECT_EQ(ControllerTuning()[0].fVelKp, c.kvpAfter);
        EXPECT_EQ(store_.read.tuning[0].fVelKp, c.kvpAfter);
        EXPECT_EQ(unstored_.Unstored(kAxisX), c.markedAfter);
        EXPECT_EQ(unstored_.TakeNotice().contains(QLatin1String("restarted")), c.toldGone);
        // Back to the factory gain, stored, for the next case.
        texts[At(TuningField::Kvp)] = QStringLiteral("40");
        // Applying alone would not do: the store makes 40 survive the next restart and clears the
        // mark that the third case leaves.
        ASSERT_TRUE(presenter_.Apply(texts).written);
        ASSERT_EQ(
            StoreConfiguration(port_, store_, 1'700'000'000, [](const QString&) { return true; }),
            StoreOutcome::Stored);
    }
}

// File > Reload Firmware Configuration: the controller goes back to what it stored.
TEST_F(TuningApplySimTest, AReloadTellsTheAppliedValuesAreGone) {
    TuningFieldTexts texts = presenter_.Screen().fields;
    texts[At(TuningField::Kvp)] = QStringLiteral("55");
    ASSERT_TRUE(presenter_.Apply(texts).written);
    // The link stays up here, so the news comes through the flash listener and not through a
    // reconnection.
    ASSERT_TRUE(port_.ReloadConfig());
    EXPECT_FALSE(unstored_.Any());
    // 55 was never stored, so the reload returns to the stored factory gain.
    EXPECT_EQ(ControllerTuning()[0].fVelKp, 40.0F);
    EXPECT_TRUE(unstored_.TakeNotice().contains(QLatin1String("reloaded")));
}

} // namespace
} // namespace velmora::machine
