/*
 * Checks the arithmetic that turns a pointer position into axis velocities, and the rules by which
 * a joystick dialog sends those velocities as jog commands. The first tests call the free
 * functions directly; the later ones drive a dialog over a recording port. On a tick the pointer
 * gives a deflection, the curve and the slider's top speed give a velocity, and an armed area
 * sends it. A record of what was armed at the last tick, held outside the dialog, tells the next
 * tick or the closing that a zero command is still owed. The jog numbers are axis masks: 3 is X
 * and Y, 4 is Z, 7 is all three.
 */
#include "machine/testing/OnScreenJoystick.h"

#include "link/MachineStatus.h"
#include "machine/ControllerState.h"
#include "machine/RecordingCommandPort.h"
#include "machine/testing/ProbeTripDefaults.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace velmora::machine {
namespace {

using Calls = std::vector<std::string>;
using Velocity = std::array<float, 3>;

// Screen coordinates: a 200 x 200 X/Y area and a 40 x 200 Z area beside it.
const QRect kXYArea(100, 100, 200, 200);
const QRect kZArea(400, 100, 40, 200);
// The centre is x + width / 2 = 100 + 100 = 200. QRect::center() would give 199, because QRect
// counts its right edge as x + width - 1, so the point is written out.
const QPoint kXYCentre(200, 200);
// Lowest and highest speed for X, Y and Z. Z differs from the other two, so a Z velocity scaled
// with another axis's range shows up in the expected numbers.
const JoystickSpeedRanges kRanges = {{{10.0, 40.0}, {10.0, 40.0}, {4.0, 16.0}}};

// e^(5 (w - 1)) for the deflections the cases use.
constexpr double kAtHalf = 0.0820849986238988;  // w = 0.5
// The deflection at the last pixel inside the X/Y area, (299 - 200) / 100, which is why the
// pointer tests below reuse this factor.
constexpr double kNearEdge = 0.951229424500714; // w = 0.99

// The curve is odd: the size of the deflection goes through the exponential and the sign is put
// back. It also jumps at the centre, from 0 straight to e^-5 of the top speed, so zero has to be
// handled apart from the formula.
TEST(JoystickCurve, VelocityFromDeflection) {
    struct Case {
        double deflection;
        double topSpeed;
        double velocity;
    };
    const std::vector<Case> cases = {
        {1.0, 10.0, 10.0},
        {-1.0, 10.0, -10.0},
        {0.5, 10.0, 10.0 * kAtHalf},
        {-0.5, 10.0, -10.0 * kAtHalf},
        {0.99, 40.0, 40.0 * kNearEdge},
        {1e-9, 10.0, 10.0 * std::exp(-5.0)}, // just off centre: about 0.0067 of the top speed
        {0.0, 10.0, 0.0},                    // on the centre line: exactly still
        {-0.0, 10.0, 0.0},
        {0.5, 0.0, 0.0}, // an axis without a top speed does not move
        // Beyond the area (the pointer escaped its confinement) the edge's speed holds, never
        // more.
        {1.7, 10.0, 10.0},
        {-25.0, 10.0, -10.0},
    };
    // The tolerance leaves room for the 1e-9 case: its true value lies about 3e-10 above 10 e^-5,
    // since the curve has already begun to rise there.
    for (const Case& c : cases) {
        EXPECT_NEAR(JoystickVelocity(c.deflection, c.topSpeed), c.velocity, 1e-9)
            << "deflection " << c.deflection << " top speed " << c.topSpeed;
    }
}

// JoystickDeflectionAt is the inverse of the curve, w = 1 + ln(share) / 5. A share of 0.1 gives
// about 0.54 and a share of 0.5 about 0.86. Feeding w back through JoystickVelocity must return
// the share on both sides of the centre, so a mark can be mirrored.
TEST(JoystickCurve, TheMarksSitWhereTheirShareOfTheTopSpeedIsReached) {
    for (const double share : {0.1, 0.5, 1.0}) {
        const double w = JoystickDeflectionAt(share);
        EXPECT_GT(w, 0.0) << share;
        EXPECT_LE(w, 1.0) << share;
        EXPECT_NEAR(JoystickVelocity(w, 20.0), 20.0 * share, 1e-9) << share;
        EXPECT_NEAR(JoystickVelocity(-w, 20.0), -20.0 * share, 1e-9) << share;
    }
}

// Deflection is the distance from the centre divided by half the area's size, with y turned round
// because screen y grows downwards. For (1000, -40) that is (1000 - 200) / 100 = 8 and (200 + 40)
// / 100 = 2.4: there is no clamping here, as JoystickVelocity does that. An area with no width
// gives zero on both axes, even though its height of 50 would allow a y value.
TEST(JoystickCurve, DeflectionFromThePointer) {
    struct Case {
        QRect area;
        QPoint pointer;
        QPointF deflection;
    };
    const std::vector<Case> cases = {
        {kXYArea, kXYCentre, {0.0, 0.0}},
        {kXYArea, {100, 200}, {-1.0, 0.0}}, // left edge
        {kXYArea, {299, 200}, {0.99, 0.0}}, // the last pixel on the right
        {kXYArea, {300, 200}, {1.0, 0.0}},  // the right edge is x + width
        {kXYArea, {200, 100}, {0.0, 1.0}},  // up is positive
        {kXYArea, {200, 299}, {0.0, -0.99}},
        {kXYArea, {150, 250}, {-0.5, -0.5}},
        {kXYArea, {1000, -40}, {8.0, 2.4}}, // outside: past the edges
        {kXYArea, {0, 900}, {-2.0, -7.0}},
        {kZArea, {420, 150}, {0.0, 0.5}},
        {QRect(10, 10, 0, 50), {10, 20}, {0.0, 0.0}}, // an area not laid out yet
    };
    for (const Case& c : cases) {
        const QPointF got = AreaDeflection(c.area, c.pointer);
        EXPECT_NEAR(got.x(), c.deflection.x(), 1e-12) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_NEAR(got.y(), c.deflection.y(), 1e-12) << c.pointer.x() << "," << c.pointer.y();
    }
}

// The kept pointer lies in x to x + width - 1, and likewise for y, so 300 becomes 299. The axes
// are clamped separately: (250, 900) keeps its x and moves only in y.
TEST(JoystickCurve, ConfinementKeepsThePointerInside) {
    struct Case {
        QPoint pointer;
        QPoint kept;
    };
    const std::vector<Case> cases = {
        {kXYCentre, kXYCentre},   {{100, 100}, {100, 100}},
        {{300, 300}, {299, 299}}, // the edges x + width, y + height are outside
        {{50, 150}, {100, 150}},  {{250, 900}, {250, 299}},
        {{-5, -5}, {100, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfinePointer(kXYArea, c.pointer), c.kept)
            << c.pointer.x() << "," << c.pointer.y();
    }
    // An empty rectangle has no pixel to hold the pointer in, so the position comes back
    // unchanged.
    EXPECT_EQ(ConfinePointer(QRect(), QPoint(7, 8)), QPoint(7, 8));
}

// With the volume known the range runs from the normal to the rapid speed and the volume-finding
// speed plays no part. Without it both ends are the smaller of the volume-finding and normal
// speeds: Y gives min(20, 10)... here the find speed 10 beats the normal 15, so both ends are 10.
TEST(JoystickSpeeds, FromTheAccessoryAndDefineBlocks) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::array<float, 3> normal;
        std::array<float, 3> rapid;
        std::array<float, 3> findVolume;
        bool volumeKnown;
        JoystickSpeedRanges ranges;
    };
    // In the last case Z has a normal speed of 8 and an infinite find speed. The bad value must
    // become 0 before the smaller one is taken; otherwise the minimum would be 8 and the axis
    // could move on a broken setting.
    const std::vector<Case> cases = {
        {"volume known: normal to fast",
         {15, 15, 6},
         {60, 60, 25},
         {20, 20, 3},
         true,
         {{{15, 60}, {15, 60}, {6, 25}}}},
        {"volume unknown: the slower of volume finding and normal, both ends",
         {15, 15, 6},
         {60, 60, 25},
         {20, 10, 3},
         false,
         {{{15, 15}, {10, 10}, {3, 3}}}},
        {"a speed that is no number or negative counts as 0",
         {kNan, -4, kInf},
         {60, kNan, -1},
         {20, 20, 20},
         true,
         {{{0, 60}, {0, 0}, {0, 0}}}},
        {"the same without the volume",
         {kNan, -4, 8},
         {60, 60, 60},
         {20, 20, kInf},
         false,
         {{{0, 0}, {0, 0}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        config::AccessoryParams accessory;
        accessory.fJoystickTopSpeedNormal = c.normal;
        accessory.fJoystickTopSpeedRapid = c.rapid;
        config::AxisDefineSet define{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            define[axis].fVolumeFindVelocity = c.findVolume[axis];
        }
        const JoystickSpeedRanges got = JoystickSpeeds(accessory, define, c.volumeKnown);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            EXPECT_DOUBLE_EQ(got[axis].lowest, c.ranges[axis].lowest) << c.name << " axis " << axis;
            EXPECT_DOUBLE_EQ(got[axis].highest, c.ranges[axis].highest)
                << c.name << " axis " << axis;
        }
    }
}

// The dialog's rules on a recording port, with the application-wide state the frame keeps.
struct Bench {
    // The members are built in the order they are declared, so the port, the state and the arming
    // record must stand before the joystick that is given them. They also outlive it on
    // destruction.
    explicit Bench(const JoystickSpeedRanges& ranges = kRanges)
        : joystick(port, state, lastTick, ranges) {}

    // The X/Y and Z areas stay fixed, so a test varies just the pointer and whether the Testing
    // view is shown.
    void Tick(QPoint pointer, bool testingViewShown = true) {
        joystick.Tick(kXYArea, kZArea, pointer, testingViewShown);
    }
    const JoystickScreen& Screen() const { return joystick.Screen(); }

    test::RecordingCommandPort port;
    ControllerState state{port};
    JoystickArming lastTick;
    OnScreenJoystick joystick;
};

// Both sliders' ends are shown with one decimal, and the exact tie 1.25 is expected as "1.2". The
// top speed itself keeps the unrounded 1.25, so the text must not be read back as the speed.
TEST(OnScreenJoystick, OpensDisarmedAtTheLowestSpeeds) {
    Bench bench({{{1.25, 12.5}, {0.0, 0.0}, {3.0, 3.0}}});
    const JoystickScreen& screen = bench.Screen();
    EXPECT_FALSE(screen.xyArmed);
    EXPECT_FALSE(screen.zArmed);
    EXPECT_EQ(screen.lowestText, (std::array<QString, 3>{"1.2", "0.0", "3.0"}));
    EXPECT_EQ(screen.highestText, (std::array<QString, 3>{"12.5", "0.0", "3.0"}));
    EXPECT_EQ(screen.topSpeed, (std::array<double, 3>{1.25, 0.0, 3.0}));
    EXPECT_EQ(screen.commandText, (std::array<QString, 3>{"0.00", "0.00", "0.00"}));
    EXPECT_TRUE(bench.port.calls.empty());
}

// The slider position is a percentage between the range ends: 50 gives 10 + 0.5 x 30 = 25 and 1
// gives 10.3. Positions outside 0 to 100 are held at the nearest end.
TEST(OnScreenJoystick, SlidersChooseTheTopSpeedBetweenTheRangeEnds) {
    struct Case {
        int position;
        double topSpeed; // X runs 10 to 40
    };
    const std::vector<Case> cases = {{0, 10.0}, {50, 25.0},  {100, 40.0},
                                     {1, 10.3}, {130, 40.0}, {-20, 10.0}};
    for (const Case& c : cases) {
        Bench bench;
        bench.joystick.SliderSet(0, c.position);
        EXPECT_NEAR(bench.Screen().topSpeed[0], c.topSpeed, 1e-12) << c.position;
        EXPECT_EQ(bench.Screen().topSpeed[1], 10.0) << "Y keeps its own";
    }
    // Without the volume both ends of a slider give the same speed.
    Bench unknown({{{7.5, 7.5}, {7.5, 7.5}, {2.0, 2.0}}});
    for (const int position : {0, 37, 100}) {
        unknown.joystick.SliderSet(2, position);
        EXPECT_EQ(unknown.Screen().topSpeed[2], 2.0);
    }
}

// The pointer at (150, 250) is level with the lower half of the Z area but not inside it, so Z
// shows 0.00. An area counts only while it contains the pointer; the next tick shows the same the
// other way round.
TEST(OnScreenJoystick, DisarmedAreasShowTheVelocityButSendNothing) {
    Bench bench;
    bench.Tick({150, 250}); // left of and below the X/Y centre
    EXPECT_EQ(bench.Screen().commandText,
              (std::array<QString, 3>{"-0.82", "-0.82", "0.00"})); // 10 x e^-2.5
    bench.Tick({420, 150}); // in the upper half of the Z area
    EXPECT_EQ(bench.Screen().commandText,
              (std::array<QString, 3>{"0.00", "0.00", "0.33"})); // 4 x e^-2.5
    EXPECT_TRUE(bench.port.calls.empty());
}

// The pointer does not move between the two ticks and the command still goes out twice. X is at 40
// x 0.9512 = 38.05 and Y, whose slider was left alone, at 10 x 0.0821 = 0.82.
TEST(OnScreenJoystick, AnArmedXYAreaSendsXAndYEveryTick) {
    Bench bench;
    bench.state.SetTripMode(TripMode::Expected);
    bench.joystick.SliderSet(0, 100); // X up to 40
    EXPECT_TRUE(bench.joystick.ToggleArmed(JoystickArea::XY));
    bench.Tick({299, 150});
    bench.Tick({299, 150});
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3", "jog 3"}));
    const Velocity sent = bench.port.jogVelocities.back();
    EXPECT_NEAR(sent[0], 40.0 * kNearEdge, 1e-4);
    EXPECT_NEAR(sent[1], 10.0 * kAtHalf, 1e-5);
    EXPECT_EQ(sent[2], 0.0F) << "Z is disarmed";
    EXPECT_EQ(bench.port.lastTripBlock,
              std::vector<std::uint8_t>(bench.state.ProbeTripBlock().begin(),
                                        bench.state.ProbeTripBlock().end()));
    EXPECT_EQ(bench.port.lastTripBlock[0], 2) << "the block of the trip mode in force";
    EXPECT_EQ(bench.Screen().commandText[0], QStringLiteral("38.05"));
}

// Both commands carry the same three velocities, so the Z command also holds X's -10; what tells
// them apart is the axis mask. Z is 0 because the pointer is outside its area, yet its command is
// still sent while it is armed.
TEST(OnScreenJoystick, BothAreasArmedSendTwoCommands) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.joystick.ToggleArmed(JoystickArea::Z);
    bench.Tick({100, 299}); // the lower left corner of the X/Y area: Z's area is left alone
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3", "jog 4"}));
    ASSERT_EQ(bench.port.jogVelocities.size(), 2U);
    EXPECT_EQ(bench.port.jogVelocities[0], bench.port.jogVelocities[1]);
    EXPECT_EQ(bench.port.jogVelocities[0][0], -10.0F);
    EXPECT_NEAR(bench.port.jogVelocities[0][1], -10.0 * kNearEdge, 1e-5);
    EXPECT_EQ(bench.port.jogVelocities[0][2], 0.0F);
}

// For the curve, x = 300 is a deflection of 1.0 and would mean full speed. The containment check
// has to come first, so that a lost pointer hold gives zero and not the highest velocity. The area
// stays armed and keeps sending.
TEST(OnScreenJoystick, APointerThatGotOutOfItsArmedAreaCommandsZero) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.Tick({299, 150});
    bench.Tick({300, 150}); // one pixel past the right edge: the hold on it failed
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3", "jog 3"}));
    EXPECT_GT(bench.port.jogVelocities[0][0], 0.0F);
    EXPECT_EQ(bench.port.jogVelocities[1], (Velocity{0.0F, 0.0F, 0.0F}));
    EXPECT_EQ(bench.Screen().commandText[0], QStringLiteral("0.00"));
}

// Three ticks give four calls: a velocity command per area, then a zero command per area after the
// disarm, then nothing more.
TEST(OnScreenJoystick, LosingTheUsersAttentionDisarmsBothAreas) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.joystick.ToggleArmed(JoystickArea::Z);
    bench.Tick({280, 120});
    bench.joystick.Disarm();
    EXPECT_FALSE(bench.Screen().xyArmed);
    EXPECT_FALSE(bench.Screen().zArmed);
    bench.Tick({280, 120});
    bench.Tick({280, 120});
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3", "jog 4", "jog 3", "jog 4"}));
    EXPECT_EQ(bench.port.jogVelocities[2], (Velocity{0.0F, 0.0F, 0.0F}));
    EXPECT_EQ(bench.port.jogVelocities[3], (Velocity{0.0F, 0.0F, 0.0F}));
}

// At y = 120 the deflection is 0.8, so Y moves at 10 e^-1, about 3.68. X must be exactly 0: the
// smallest moving speed, 10 e^-5, would already show as 0.07 and let the axis creep.
TEST(OnScreenJoystick, APointerOnTheCentreLineCommandsZeroOnThatAxis) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.Tick({200, 120});
    ASSERT_EQ(bench.port.calls, (Calls{"jog 3"}));
    EXPECT_EQ(bench.port.jogVelocities[0][0], 0.0F);
    EXPECT_GT(bench.port.jogVelocities[0][1], 0.0F);
    EXPECT_EQ(bench.Screen().commandText[0], QStringLiteral("0.00"));
}

TEST(OnScreenJoystick, DisarmingSendsExactlyOneZeroCommand) {
    struct Case {
        JoystickArea area;
        std::string command;
        QPoint pointer; // in the area's upper right quarter
    };
    for (const Case& c : {Case{JoystickArea::XY, "jog 3", {280, 120}},
                          Case{JoystickArea::Z, "jog 4", {430, 120}}}) {
        Bench bench;
        bench.joystick.ToggleArmed(c.area);
        bench.Tick(c.pointer);
        // ToggleArmed returns the new state, so the second call on an area returns false. The zero
        // command is left to the next tick.
        EXPECT_FALSE(bench.joystick.ToggleArmed(c.area));
        bench.Tick(c.pointer);
        bench.Tick(c.pointer);
        EXPECT_EQ(bench.port.calls, (Calls{c.command, c.command})) << c.command;
        EXPECT_NE(bench.port.jogVelocities[0], (Velocity{0.0F, 0.0F, 0.0F}));
        EXPECT_EQ(bench.port.jogVelocities[1], (Velocity{0.0F, 0.0F, 0.0F}));
    }
}

// Five ticks give four calls. The port records refused calls too: one velocity, two refused zeros,
// one zero that is taken, and then silence. The area must stay marked as owing a stop until the
// port accepts it, or a single lost command could leave the axes moving.
TEST(OnScreenJoystick, AZeroCommandThatFailsIsSentAgainUntilTaken) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.Tick({280, 120});
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.port.refused = {"jog 3"};
    bench.Tick({280, 120});
    bench.Tick({280, 120});
    bench.port.refused.clear();
    bench.Tick({280, 120});
    bench.Tick({280, 120});
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3", "jog 3", "jog 3", "jog 3"}));
}

// One call after the refused tick shows that there is no retry within a tick; the next tick sends
// a velocity worked out afresh from the pointer.
TEST(OnScreenJoystick, AFailedVelocityCommandWaitsForTheNextTick) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::Z);
    bench.port.refused = {"jog 4"};
    bench.Tick({420, 120});
    EXPECT_EQ(bench.port.calls, (Calls{"jog 4"}));
    bench.port.refused.clear();
    bench.Tick({420, 120});
    EXPECT_EQ(bench.port.calls, (Calls{"jog 4", "jog 4"}));
}

// A command the controller does not take is told in the status bar with the reason the last
// status gives, once until a command of that area is taken again.
TEST(OnScreenJoystick, ARefusedCommandSaysWhyOnce) {
    Bench bench;
    std::vector<QString> told;
    bench.joystick.SetReporter([&told](const QString& text, bool failed) {
        EXPECT_TRUE(failed);
        told.push_back(text);
    });
    // The reason in the message comes from the stored status, so the state needs a connection and
    // a status with the e-stop set before the first refusal.
    bench.state.OnConnected(ReplyBytes{});
    link::MachineStatus status;
    status.machineState = 6;
    status.pendantEStop = 1;
    bench.state.OnStatus(status, Resolutions{});
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.port.refused = {"jog 3"};
    bench.Tick({280, 120});
    bench.Tick({280, 120});
    EXPECT_EQ(told, std::vector<QString>{"X, Y: not jogged: the pendant e-stop is activated"});
    bench.port.refused.clear();
    // This accepted command ends the silence, so the next refusal is told again. That one is the
    // zero command after disarming, which is worded as an unconfirmed stop because the axes may
    // still be moving.
    bench.Tick({280, 120});
    bench.port.refused = {"jog 3"};
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.Tick({280, 120});
    EXPECT_EQ(told.size(), 2U);
    EXPECT_EQ(told.back(), "X, Y: stop not confirmed: the pendant e-stop is activated");
}

TEST(OnScreenJoystick, NothingIsSentWhileAnotherViewIsShown) {
    Bench bench;
    bench.joystick.ToggleArmed(JoystickArea::XY);
    bench.Tick({280, 120});
    bench.joystick.ToggleArmed(JoystickArea::XY);
    // With another view shown the tick still updates the displayed velocity but must not use up
    // the pending stop; it stays owed until the Testing view is back.
    bench.Tick({280, 120}, false);
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3"}));
    EXPECT_NE(bench.Screen().commandText[0], QStringLiteral("0.00")) << "still shown";
    // Back on the Testing view, the disarm's zero command goes out.
    bench.Tick({280, 120});
    EXPECT_EQ(bench.port.calls, (Calls{"jog 3", "jog 3"}));
    EXPECT_EQ(bench.port.jogVelocities[1], (Velocity{0.0F, 0.0F, 0.0F}));
}

TEST(OnScreenJoystick, ClosingStopsAllAxesWhenSomethingMayMove) {
    struct Case {
        const char* name;
        bool armXY;
        bool armZ;
        bool tickArmed; // a tick ran while armed
        bool disarmXY;  // then the X/Y area was disarmed, no tick after
        bool stopSent;
    };
    // Close sends a stop if an area is armed now or was armed at the last tick. The fourth case is
    // disarmed but its last tick was armed, so it needs the stop; in the fifth no tick ever saw
    // the area armed, so no velocity was sent and nothing has to be stopped.
    const std::vector<Case> cases = {
        {"never armed", false, false, false, false, false},
        {"X/Y armed", true, false, true, false, true},
        {"Z armed before any tick", false, true, false, false, true},
        {"disarmed, its zero command not yet sent", true, false, true, true, true},
        {"armed and disarmed between two ticks", true, false, false, true, false},
    };
    for (const Case& c : cases) {
        Bench bench;
        if (c.armXY) {
            bench.joystick.ToggleArmed(JoystickArea::XY);
        }
        if (c.armZ) {
            bench.joystick.ToggleArmed(JoystickArea::Z);
        }
        if (c.tickArmed) {
            bench.Tick({280, 120});
        }
        if (c.disarmXY) {
            bench.joystick.ToggleArmed(JoystickArea::XY);
        }
        // Drops the calls of the tick, so that what remains is what Close sends: one command for
        // all three axes, whichever area was armed.
        bench.port.calls.clear();
        bench.joystick.Close();
        EXPECT_EQ(bench.port.calls, c.stopSent ? Calls{"jog 7"} : Calls{}) << c.name;
        if (c.stopSent) {
            EXPECT_EQ(bench.port.lastJogVelocity, (Velocity{0.0F, 0.0F, 0.0F})) << c.name;
        }
        EXPECT_FALSE(bench.Screen().xyArmed) << c.name;
        EXPECT_FALSE(bench.Screen().zArmed) << c.name;
        // Once the stop is taken the outside record is cleared too, or the next dialog would send
        // a zero command that nobody owes.
        EXPECT_FALSE(bench.lastTick.xy || bench.lastTick.z) << c.name;
    }
}

TEST(OnScreenJoystick, AStopRefusedOnCloseIsSentByTheNextDialog) {
    test::RecordingCommandPort port;
    ControllerState state{port};
    JoystickArming lastTick; // the frame's, outliving each dialog
    {
        OnScreenJoystick first(port, state, lastTick, kRanges);
        first.ToggleArmed(JoystickArea::XY);
        first.Tick(kXYArea, kZArea, {280, 120}, true);
        // The refused stop leaves the X/Y mark set in the shared record, which is the one thing
        // that survives this dialog.
        port.refused = {"jog 7"};
        first.Close();
    }
    port.refused.clear();
    port.calls.clear();
    // The new dialog opens disarmed but finds X/Y marked as armed at the last tick, the same
    // situation as just after a disarm. Its first tick therefore sends one zero command for X and
    // Y, and the second tick sends nothing.
    OnScreenJoystick second(port, state, lastTick, kRanges);
    second.Tick(kXYArea, kZArea, {280, 120}, true);
    second.Tick(kXYArea, kZArea, {280, 120}, true);
    EXPECT_EQ(port.calls, (Calls{"jog 3"}));
    EXPECT_EQ(port.lastJogVelocity, (Velocity{0.0F, 0.0F, 0.0F}));
}

} // namespace
} // namespace velmora::machine
