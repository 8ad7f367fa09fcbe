// The zoom motor tuning dialog's rules against a recording command port: the phases walked on
// the forwarded statuses, going live and dropping out of it, the command edits and sliders,
// what Start, Find Range, Settings... and the settings grid send, the chart's history and its
// cursor readout.
#include "machine/zoom/ZoomTuningPresenter.h"

#include "machine/RecordingCommandPort.h"

#include <functional>
#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

using Phase = ZoomTuningPresenter::Phase;
using Z = records::ZoomParams;
using Calls = std::vector<std::string>;

// Parameters with a different nonzero value in nearly every row, so the presenter does not turn
// them down as an all-zero reply. The two soft limits are set apart to give the position command a
// range of 5 to 95, on which the slider and clamping numbers below rest.
records::ZoomParams Params() {
    records::ZoomParams p;
    for (std::size_t i = 0; i < Z::kCount; ++i) {
        p.values[i] = static_cast<float>(i) + 1.0F;
    }
    p.values[Z::SoftNegLimit] = 5.0F;
    p.values[Z::SoftPosLimit] = 95.0F;
    return p;
}

// Drives the presenter without a controller: statuses and parameters are passed in by hand, and
// what it sends is read back from the recording port.
class ZoomTuning : public ::testing::Test {
protected:
    // The feedback holds position, velocity and current in that order. State 0 is a lens that is
    // not ready, 1 is ready and 2 is a logged move.
    void Status(std::uint8_t state, std::array<float, 3> feedback = {20.0F, 1.5F, 0.25F}) {
        zoom_.OnZoomStatus(state, feedback);
    }
    void Statuses(int count, std::uint8_t state = 1) {
        for (int i = 0; i < count; ++i) {
            Status(state);
        }
    }
    // Opening up to live: the range step, the read, the parameters and ten ready statuses.
    void GoLive() {
        // Two statuses send the range step and the read, and with the eight after the parameters
        // they make the ten ready statuses that going live takes. The recorded calls are then
        // cleared, so a test sees just what it causes itself.
        Statuses(2);
        ASSERT_TRUE(zoom_.OnZoomParams(Params()));
        Statuses(8);
        ASSERT_TRUE(zoom_.Screen().live);
        port_.calls.clear();
    }

    test::RecordingCommandPort port_;
    bool access_ = false;
    // Declared last because it is built from port_ and reads access_ through the lambda. The flag
    // is looked up on each call, so a test can change it after construction.
    ZoomTuningPresenter zoom_{port_, [this] { return access_; }};
};

TEST_F(ZoomTuning, OpeningStepsReadsAndGoesLiveAtTheTenthReadyStatus) {
    EXPECT_FALSE(zoom_.Screen().live);
    EXPECT_EQ(zoom_.Screen().positionCommand, "N/A");
    EXPECT_EQ(zoom_.Screen().positionMin, "Min");

    // Each of the first two statuses sends one command and moves one phase on: the range step
    // first, then the parameter read.
    Status(1);
    EXPECT_EQ(port_.calls, Calls{"zoomstep"});
    EXPECT_EQ(zoom_.CurrentPhase(), Phase::RangeStepped);
    Status(1);
    EXPECT_EQ(port_.calls, (Calls{"zoomstep", "zoomread"}));
    EXPECT_EQ(zoom_.CurrentPhase(), Phase::ParamsAsked);
    Statuses(3);
    EXPECT_EQ(port_.calls.size(), 2U) << "nothing more until the parameters arrive";

    records::ZoomParams zeros;
    EXPECT_FALSE(zoom_.OnZoomParams(zeros)) << "an all-zero reply is not taken";
    EXPECT_EQ(zoom_.CurrentPhase(), Phase::ParamsAsked);
    EXPECT_TRUE(zoom_.OnZoomParams(Params()));
    EXPECT_EQ(zoom_.CurrentPhase(), Phase::ParamsHere);
    EXPECT_EQ(zoom_.Params(), Params());

    // One, one, three and four statuses make nine; those that came before the parameters count as
    // well.
    Statuses(4);
    EXPECT_FALSE(zoom_.Screen().live) << "nine ready statuses so far";
    // The position feedback of this tenth status becomes the opening position command, hence
    // 50.000 below. The velocity command opens at 50.000 although the velocity feedback is 0.
    Status(1, {50.0F, 0.0F, 0.1F});
    const ZoomTuningScreen& s = zoom_.Screen();
    EXPECT_TRUE(s.live);
    EXPECT_EQ(s.positionCommand, "50.000");
    EXPECT_EQ(s.positionSlider, 50);
    EXPECT_EQ(s.velocityCommand, "50.000");
    // The slider runs from 0 to 100 over the range 30 to 100: (50 - 30) / 70 is 28.57 percent, cut
    // to 28. For position, (50 - 5) / 90 gives exactly 50.
    EXPECT_EQ(s.velocitySlider, 28);
    EXPECT_EQ((std::array{s.positionMin, s.positionMax, s.velocityMin, s.velocityMax}),
              (std::array<QString, 4>{"5.000", "95.000", "30.000", "100.000"}));
    EXPECT_EQ(port_.calls.size(), 2U) << "live with the parameters requested: nothing is sent";
}

TEST_F(ZoomTuning, ParametersArrivingLateStillLetItGoLive) {
    // The ready count runs past ten while the parameters are still missing. Going live must
    // therefore accept ten or more, not exactly ten, and happens on the next status after they
    // arrive.
    Statuses(15);
    EXPECT_TRUE(zoom_.OnZoomParams(Params()));
    Status(1);
    EXPECT_TRUE(zoom_.Screen().live);
}

TEST_F(ZoomTuning, ANotReadyLensTakesItOutOfLiveUntilTenMoreReadyStatuses) {
    GoLive();
    Status(0);
    const ZoomTuningScreen& s = zoom_.Screen();
    EXPECT_FALSE(s.live);
    EXPECT_EQ(s.positionCommand, "N/A");
    EXPECT_EQ(s.velocityCommand, "N/A");
    EXPECT_EQ((std::array{s.positionMin, s.positionMax, s.velocityMin, s.velocityMax}),
              (std::array<QString, 4>{"Min", "Max", "Min", "Max"}));
    EXPECT_EQ(s.positionSlider, 0);
    EXPECT_EQ(s.velocitySlider, 0);
    // The count starts again from zero after the not-ready status. The parameters are kept, so no
    // new reply is needed to go live again.
    Statuses(9);
    EXPECT_FALSE(zoom_.Screen().live);
    Status(1);
    EXPECT_TRUE(zoom_.Screen().live);
}

TEST_F(ZoomTuning, ALoggedMoveHoldsOffGoingLive) {
    Statuses(2);
    ASSERT_TRUE(zoom_.OnZoomParams(Params()));
    // Two and seven make nine ready statuses, one short of going live when the logged move begins.
    Statuses(7);
    Status(2);
    EXPECT_TRUE(zoom_.LoggingWanted());
    EXPECT_EQ(zoom_.Screen().position, "20.000") << "a logged move still shows its feedback";
    Status(1);
    EXPECT_FALSE(zoom_.Screen().live) << "the status that follows a logged move waits";
    EXPECT_FALSE(zoom_.LoggingWanted());
    // State 2 does not wipe out the nine ready statuses as state 0 would: the second ready status
    // after the move is enough.
    Status(1);
    EXPECT_TRUE(zoom_.Screen().live);
}

TEST_F(ZoomTuning, FindRangeAndSettingsReadTheParametersAgain) {
    GoLive();
    // Sends nothing by itself; it takes the phases back to the start, and the next two statuses
    // send the commands.
    zoom_.Settings();
    Statuses(2);
    EXPECT_EQ(port_.calls, (Calls{"zoomstep", "zoomread"})) << "live: the step, then the read";

    port_.calls.clear();
    EXPECT_TRUE(zoom_.FindRange());
    EXPECT_EQ(zoom_.CurrentPhase(), Phase::RangeFound);
    // Find Range is sent at once, but the step and the read wait for statuses. Three statuses, the
    // first of them not ready, bring these two commands.
    Status(0);
    Statuses(2);
    EXPECT_EQ(port_.calls, (Calls{"zoomfind", "zoomstep", "zoomread"}));

    port_.calls.clear();
    port_.refused = {"zoomfind"};
    EXPECT_FALSE(zoom_.FindRange());
    EXPECT_EQ(zoom_.CurrentPhase(), Phase::ParamsAsked) << "a refused Find Range changes nothing";
}

TEST_F(ZoomTuning, EnterClampsAndMovesTheSlider) {
    GoLive();
    struct Case {
        bool position;
        const char* typed;
        const char* shown;
        int slider;
    };
    // A value outside the range is replaced by the limit with three decimals, while one inside
    // stays as typed, so 65 does not become 65.000. Text that is not a number ends at the lower
    // limit here, whereas Start refuses it.
    const Case cases[] = {
        {false, "150", "100.000", 100}, {false, "10", "30.000", 0}, {false, "65", "65", 50},
        {true, "200", "95.000", 100},   {true, "-1", "5.000", 0},   {true, "50", "50", 50},
        {true, "abc", "5.000", 0},
    };
    for (const Case& c : cases) {
        if (c.position) {
            zoom_.PositionTextEdited(QString::fromLatin1(c.typed));
            zoom_.PositionEntered();
            EXPECT_EQ(zoom_.Screen().positionCommand, c.shown) << c.typed;
            EXPECT_EQ(zoom_.Screen().positionSlider, c.slider) << c.typed;
        } else {
            zoom_.VelocityTextEdited(QString::fromLatin1(c.typed));
            zoom_.VelocityEntered();
            EXPECT_EQ(zoom_.Screen().velocityCommand, c.shown) << c.typed;
            EXPECT_EQ(zoom_.Screen().velocitySlider, c.slider) << c.typed;
        }
    }
    // The slider works the other way round: 25 percent of the position range is 5 + 0.25 * 90 =
    // 27.5, and 50 percent of the velocity range is 30 + 0.5 * 70 = 65.
    zoom_.PositionSliderReleased(25);
    EXPECT_EQ(zoom_.Screen().positionCommand, "27.500");
    zoom_.VelocitySliderReleased(50);
    EXPECT_EQ(zoom_.Screen().velocityCommand, "65.000");
}

TEST_F(ZoomTuning, StartSendsTheClampedCommandOnlyWhileLive) {
    zoom_.PositionTextEdited("40");
    zoom_.VelocityTextEdited("60");
    EXPECT_FALSE(zoom_.Start());
    EXPECT_TRUE(port_.calls.empty());

    // Going live writes its own commands into the edits, so the values typed before it are gone
    // and have to be typed again.
    GoLive();
    zoom_.PositionTextEdited("120");
    zoom_.VelocityTextEdited("20");
    EXPECT_TRUE(zoom_.Start());
    ASSERT_EQ(port_.zoomMoves.size(), 1U);
    // Start clamps by itself, without Enter having been pressed: 120 comes down to 95 and 20 goes
    // up to 30. The clamped position is also written back to the edit.
    EXPECT_EQ(port_.zoomMoves[0], (std::pair{95.0F, 30.0F}));
    EXPECT_EQ(zoom_.Screen().positionCommand, "95.000");

    zoom_.PositionTextEdited("far");
    EXPECT_FALSE(zoom_.Start());
    EXPECT_EQ(port_.zoomMoves.size(), 1U) << "a text that is not a number moves nothing";

    // The edit still holds a text that is not a number, yet the missing device is what gets
    // reported, so the device is checked first.
    EXPECT_EQ(zoom_.StartAndLog(false), ZoomTuningPresenter::kNoVuvDevice);
    EXPECT_EQ(port_.zoomMoves.size(), 1U);
    EXPECT_EQ(zoom_.Screen().positionCommand, "far");

    EXPECT_TRUE(zoom_.Stop());
    EXPECT_TRUE(zoom_.LoadParams());
    EXPECT_TRUE(zoom_.SaveParams());
    // The single zoommove shows that neither of the two failed starts reached the port.
    EXPECT_EQ(port_.calls, (Calls{"zoommove", "zoomstop", "zoomload", "zoomsave"}));
}

// A command that was not sent says why; the next one sent clears the message.
TEST_F(ZoomTuning, ACommandNotSentSaysWhy) {
    GoLive();
    struct Case {
        const char* name;
        std::function<bool(ZoomTuningPresenter&)> run;
        const char* refused; // the port's call that fails, or empty
        const char* message; // contained in the message; empty: no message
    };
    // The cases share one presenter and lean on their order. The refused move sets just the
    // velocity, because 40 is still in the position edit from the case before, and the sent move
    // types nothing at all.
    const Case cases[] = {
        {"position not a number",
         [](ZoomTuningPresenter& z) {
             z.PositionTextEdited("far");
             z.VelocityTextEdited("60");
             return z.Start();
         },
         "", "Zoom Motor Position (Command) \"far\" is not a number"},
        {"velocity not a number",
         [](ZoomTuningPresenter& z) {
             z.PositionTextEdited("40");
             z.VelocityTextEdited("");
             return z.Start();
         },
         "", "Zoom Motor Velocity (Command) \"\" is not a number"},
        {"move refused",
         [](ZoomTuningPresenter& z) {
             z.VelocityTextEdited("60");
             return z.Start();
         },
         "zoommove", "The zoom move was not sent: the controller did not take"},
        {"move sent", [](ZoomTuningPresenter& z) { return z.Start(); }, "", ""},
        {"stop", [](ZoomTuningPresenter& z) { return z.Stop(); }, "zoomstop", "Stop was not sent"},
        {"find range", [](ZoomTuningPresenter& z) { return z.FindRange(); }, "zoomfind",
         "Find Range was not sent"},
        {"load", [](ZoomTuningPresenter& z) { return z.LoadParams(); }, "zoomload",
         "Load Params was not sent"},
        {"save", [](ZoomTuningPresenter& z) { return z.SaveParams(); }, "zoomsave",
         "Save Params was not sent"},
        {"save sent", [](ZoomTuningPresenter& z) { return z.SaveParams(); }, "", ""},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a refusal does not carry over into the next one.
        port_.refused =
            *c.refused != 0 ? std::vector<std::string>{c.refused} : std::vector<std::string>{};
        const bool sent = c.run(zoom_);
        EXPECT_EQ(sent, *c.message == 0) << c.name;
        EXPECT_EQ(zoom_.Screen().message.isEmpty(), *c.message == 0) << c.name;
        EXPECT_TRUE(zoom_.Screen().message.contains(QLatin1String(c.message)))
            << c.name << ": " << zoom_.Screen().message.toStdString();
    }
}

// The logger starts only after a move that was sent: one that was not would leave it armed for a
// move that never comes.
TEST_F(ZoomTuning, StartAndLogStartsTheLoggerOnlyAfterTheMoveWasSent) {
    GoLive();
    struct Case {
        const char* name;
        bool deviceOpen;
        const char* position;
        bool refused;
        std::optional<QString> message;
        std::size_t moves; // sent in all, after this case
    };
    // The number of moves adds up over the cases. The refused case raises it from 0 to 1 because
    // the recording port notes a move even when it turns it down; the sent one makes it 2. A
    // missing device or a bad number never reaches the port.
    const Case cases[] = {
        {"no zoom device", false, "40", false, ZoomTuningPresenter::kNoVuvDevice, 0},
        {"not a number", true, "far", false, ZoomTuningPresenter::kLogMoveNotSent, 0},
        {"refused", true, "40", true, ZoomTuningPresenter::kLogMoveNotSent, 1},
        {"sent", true, "40", false, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        port_.refused =
            c.refused ? std::vector<std::string>{"zoommove"} : std::vector<std::string>{};
        zoom_.PositionTextEdited(QString::fromLatin1(c.position));
        zoom_.VelocityTextEdited("60");
        EXPECT_EQ(zoom_.StartAndLog(c.deviceOpen), c.message) << c.name;
        EXPECT_EQ(port_.zoomMoves.size(), c.moves) << c.name;
    }
    EXPECT_EQ(port_.zoomMoves.back(), (std::pair{40.0F, 60.0F}));
}

TEST_F(ZoomTuning, TheSettingsGridWritesOnlyAcceptedEdits) {
    GoLive();
    records::ZoomParams edited = Params();
    edited.values[Z::SoftPosLimit] = 80.0F;
    struct Case {
        bool accepted;
        std::uint32_t mask;
        bool written;
    };
    // A write needs both an accepted dialog and at least one edited row. The writing case must
    // stay last, because the checks after the loop read what it left in the port.
    const Case cases[] = {{false, 1U << Z::SoftPosLimit, false},
                          {true, 0, false},
                          {true, 1U << Z::SoftPosLimit, true}};
    for (const Case& c : cases) {
        port_.writtenZoom.reset();
        zoom_.SettingsClosed(c.accepted, edited, c.mask);
        EXPECT_EQ(port_.writtenZoom.has_value(), c.written) << c.accepted << " " << c.mask;
    }
    EXPECT_EQ(port_.writtenZoom->first, 1U << Z::SoftPosLimit);
    EXPECT_EQ(port_.writtenZoom->second, edited);
    // The presenter takes over the edited values at once, without reading them back from the
    // controller.
    EXPECT_EQ(zoom_.Params(), edited);
    EXPECT_EQ(zoom_.Screen().positionMax, "80.000") << "the new limit bounds the commands";
}

TEST_F(ZoomTuning, ParameterButtonsFollowEngineeringAccess) {
    EXPECT_FALSE(zoom_.Screen().parameterButtons);
    access_ = true;
    // The presenter is told to look at the access again after the flag has changed; the screen is
    // checked after that.
    zoom_.RefreshAccess();
    EXPECT_TRUE(zoom_.Screen().parameterButtons);
}

TEST_F(ZoomTuning, TheChartKeepsFortySamplesAndTheCursorReadsThem) {
    // Samples 0 to 44 are charted although no parameters have arrived, so the chart does not wait
    // for the dialog to go live.
    for (int i = 0; i < 45; ++i) {
        Status(1, {static_cast<float>(i), 2.0F * static_cast<float>(i), 0.001F});
    }
    const ZoomLivePlot& plot = zoom_.Plot();
    // Samples counts everything ever received, while the chart holds the newest 40, numbers 5 to
    // 44. The x of a point is its sample number and does not shift as old points drop out.
    EXPECT_EQ(plot.Samples(), 45U);
    const std::vector<ZoomPlotPoint> points = plot.Points(0);
    ASSERT_EQ(points.size(), 40U);
    EXPECT_EQ(points.front(), (ZoomPlotPoint{5.0, 5.0}));
    EXPECT_EQ(points.back(), (ZoomPlotPoint{44.0, 44.0}));
    // The current arrives in amperes and is charted and shown times 1000, so 0.001 becomes 1. The
    // comparison leaves room for the rounding of the float.
    EXPECT_NEAR(plot.Points(2).back().y, 1.0, 1e-6) << "current in mA";
    EXPECT_EQ(zoom_.Screen().current, "1.000");

    // The cursor takes the nearest sample: 10.4 reads sample 10, and 44.6 further down asks for
    // 45.
    zoom_.CursorMoved(10.4);
    const QString at10 = "Pos Fdbk: 10.000    Vel Fdbk: 20.000    Current: 1.000    ";
    EXPECT_EQ(zoom_.Screen().annotation, at10);
    EXPECT_TRUE(zoom_.Screen().cursorShown);
    // Sample 2 is older than the oldest charted one, 5. The last readout stays in place, but the
    // cursor itself is hidden.
    zoom_.CursorMoved(2.0); // no longer charted
    EXPECT_EQ(zoom_.Screen().annotation, at10);
    zoom_.CursorMoved(0.2); // k = 0: ignored
    EXPECT_EQ(zoom_.Screen().annotation, at10);
    EXPECT_FALSE(zoom_.Screen().cursorShown) << "sample 2 left the chart";
    zoom_.CursorMoved(44.6); // k = 45: not yet sampled
    EXPECT_EQ(zoom_.Screen().annotation, at10);
    Status(1, {45.0F, 0.0F, 0.0F});
    // The same cursor place now finds sample 45, which the status just before has added.
    zoom_.CursorMoved(44.6);
    EXPECT_TRUE(zoom_.Screen().annotation.startsWith("Pos Fdbk: 45.000"));
}

} // namespace
} // namespace velmora::machine
