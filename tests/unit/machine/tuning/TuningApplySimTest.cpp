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
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"
#include "machine/tuning/TuningPresenter.h"
#include "sim/SimBackend.h"
#include "support/TempDir.h"

#include <QtEndian>
#include <chrono>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;

std::size_t At(TuningField field) {
    return static_cast<std::size_t>(field);
}

class TuningApplySimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(link_.device.Open(build::kUsbVendorId, build::kUsbProductId), 0);
        link_.connected.store(1);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        ASSERT_TRUE(link::CMD_CONNECT(link_, reply));
        link_.connectionValue.store(
            link::ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                      qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link_.handshaken.store(true);
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        folder_.SetPath(dir_.File(QStringLiteral("logs")));
        ASSERT_TRUE(access_.SubmitEngineeringPassword(QStringLiteral("open")));
        // The frame reads every block on connection before the view hears of it.
        state_.OnConnected(reply);
        presenter_.SetUp();
        presenter_.OnConnected();
    }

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
    AccessGate access_{[](const QString& typed) { return typed == QLatin1String("open"); },
                       [](const QString&) { return false; }};
    test::RecordingWarningWindow window_;
    EStopWarning warning_{window_};
    TuningPresenter presenter_{port_, state_, store_, access_, warning_, motion_};
};

TEST_F(TuningApplySimTest, TheControllerHoldsWhatApplyWroteAndTheReadCopiesShowIt) {
    ASSERT_TRUE(presenter_.SelectAxis(kAxisZ, presenter_.ShownMoveForm()));
    TuningFieldTexts texts = presenter_.Screen().fields;
    texts[At(TuningField::Kvp)] = QStringLiteral("0.75");
    texts[At(TuningField::Kpp)] = QStringLiteral("42.5");
    texts[At(TuningField::SyncErr)] = QStringLiteral("321");
    texts[At(TuningField::VelLowPass)] = QStringLiteral("450");
    const config::AxisTuningSet before = ControllerTuning();

    const ApplyOutcome outcome = presenter_.Apply(texts);
    EXPECT_TRUE(outcome.written);
    EXPECT_TRUE(outcome.readBack);
    EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();

    const config::AxisTuningSet tuning = ControllerTuning();
    const config::AxisDefineSet define = ControllerDefine();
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
    machine_->WithFaults([](sim::FaultInjector& faults) {
        faults.Add(sim::InjectedFault::Refuse, sim::CommandId{11, 31}, 1);
    });
    TuningFieldTexts texts = presenter_.Screen().fields;
    texts[At(TuningField::Kvi)] = QString::number(static_cast<double>(kept) + 5.0);
    texts[At(TuningField::SyncErr)] = QStringLiteral("654");

    const ApplyOutcome outcome = presenter_.Apply(texts);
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

} // namespace
} // namespace velmora::machine
