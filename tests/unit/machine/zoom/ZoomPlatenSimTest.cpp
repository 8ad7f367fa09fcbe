// The zoom and platen tuning dialogs' rules against the simulated controller through the real
// command port, on machine time the test steps: the zoom dialog goes live on the statuses and
// its Start moves the lens; a grid edit reaches the controller; the platen dialog reads, writes
// and opens and closes the platen.
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/LinkContext.h"
#include "machine/LinkCommandPort.h"
#include "machine/platen/PlatenTuningPresenter.h"
#include "machine/zoom/ZoomTuningPresenter.h"
#include "sim/SimBackend.h"

#include <QtEndian>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <velmora/BuildSettings.h>

namespace velmora::machine {
namespace {

using namespace std::chrono_literals;
using Z = records::ZoomParams;

// Machine time between two statuses, as the Tuning view polls.
constexpr auto kStatusPeriod = 20ms;

class ZoomPlatenSimTest : public ::testing::Test {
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
    }

    link::MachineStatus Status() {
        clock_->Advance(kStatusPeriod);
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        EXPECT_TRUE(link::CMD_READ_STATUS(link_, reply));
        return link::DecodeMachineStatus(reply);
    }

    // What the controller holds (its parameter reply goes to the frame's model, not to a test).
    records::ZoomParams ControllerZoomParams() {
        records::ZoomParams params;
        machine_->WithController([&params](sim::Controller& c) { params = c.Zoom().Params(); });
        return params;
    }

    // Forwards statuses (and the parameters once asked for) until done() or a machine minute.
    bool Forward(ZoomTuningPresenter& zoom, const std::function<bool()>& done) {
        for (int i = 0; i < 3000; ++i) {
            if (done()) {
                return true;
            }
            zoom.OnStatus(Status());
            if (zoom.CurrentPhase() == ZoomTuningPresenter::Phase::ParamsAsked) {
                zoom.OnZoomParams(ControllerZoomParams());
            }
        }
        return done();
    }

    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    link::LinkContext link_{sim::MakeSimBackend(machine_)};
    config::ParameterStore store_;
    LinkCommandPort port_{link_, store_};
};

TEST_F(ZoomPlatenSimTest, AZoomMoveArrivesAndAGridEditReachesTheController) {
    ZoomTuningPresenter zoom(port_, [] { return true; });
    ASSERT_TRUE(Forward(zoom, [&] { return zoom.Screen().live; }));
    EXPECT_EQ(zoom.Params(), ControllerZoomParams());

    zoom.PositionTextEdited(QStringLiteral("60"));
    zoom.VelocityTextEdited(QStringLiteral("80"));
    ASSERT_TRUE(zoom.Start());
    ASSERT_TRUE(Forward(zoom, [&] { return zoom.LoggingWanted(); })) << "the move shows as state 2";
    ASSERT_TRUE(Forward(zoom, [&] { return !zoom.LoggingWanted(); }));
    EXPECT_NEAR(zoom.Screen().position.toDouble(), 60.0, 0.02);
    EXPECT_NEAR(zoom.Plot().Points(0).back().y, 60.0, 0.02);

    records::ZoomParams edited = zoom.Params();
    edited.values[Z::VelKp] = 1.25F;
    edited.values[Z::MechPosLimit] = 1.0F; // not in the mask: stays
    zoom.SettingsClosed(true, edited, 1U << Z::VelKp);
    const records::ZoomParams held = ControllerZoomParams();
    EXPECT_EQ(held.values[Z::VelKp], 1.25F);
    EXPECT_NE(held.values[Z::MechPosLimit], 1.0F);
}

TEST_F(ZoomPlatenSimTest, ThePlatenIsReadWrittenOpenedAndClosed) {
    PlatenTuningPresenter platen(
        port_, [] { return true; }, [] { return 1765000000U; });
    ASSERT_TRUE(platen.Load());
    EXPECT_EQ(platen.Screen().fields[0], "40");

    platen.FieldEdited(2, QStringLiteral("100"));
    ASSERT_TRUE(platen.Save());
    const std::optional<records::PlatenParams> read = port_.ReadPlatenTuning();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->closing.rapid, 100);
    EXPECT_EQ(read->writeTime, 1765000000U);

    const auto waitFor = [&](std::size_t bit) {
        for (int i = 0; i < 500; ++i) {
            platen.OnStatus(Status());
            if (platen.Screen().status[bit] == PlatenIndicator::Green &&
                platen.Screen().status[2] == PlatenIndicator::Green) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(platen.Move(PlatenMove::Open));
    EXPECT_TRUE(waitFor(1)) << "Opened and Settled";
    EXPECT_EQ(platen.Screen().status[0], PlatenIndicator::Neutral);
    ASSERT_TRUE(platen.Move(PlatenMove::Close));
    EXPECT_TRUE(waitFor(0)) << "Closed and Settled";
    EXPECT_EQ(platen.Screen().faults, (std::array<PlatenIndicator, 8>{}));
}

} // namespace
} // namespace velmora::machine
