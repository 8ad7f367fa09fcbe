#pragma once

// The on-screen joystick: two areas of the screen (X and Y in a square, Z in a tall strip) that
// jog the axes by velocity from where the pointer is, like the pendant's joystick. A
// double-click arms an area; while armed, the pointer's place is read every tick and sent as a
// velocity; disarming and closing stop the axes.

#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

namespace velmora::machine {

class CommandPort;
class ControllerState;

// How often the pointer is read and a velocity sent.
inline constexpr std::chrono::milliseconds kJoystickPeriod{200};
// The slider positions run from 0 (lowest top speed) to this (highest).
inline constexpr int kJoystickSliderMax = 100;

// The lowest and highest top speed an axis may be given (mm/s).
struct JoystickSpeedRange {
    double lowest = 0.0;
    double highest = 0.0;
};
using JoystickSpeedRanges = std::array<JoystickSpeedRange, 3>;

// The ranges the dialog offers, fixed when it opens: the joystick's normal to its fast speed
// once the volume is known; before that only the slower of the volume-finding speed and the
// normal speed. A speed that is no number or below zero counts as 0 (that axis does not move).
JoystickSpeedRanges JoystickSpeeds(const config::AccessoryParams& accessory,
                                   const config::AxisDefineSet& define, bool volumeKnown);

// Where the pointer stands in an area, from -1 (left, bottom) to 1 (right, top) each way; area
// and pointer in the same coordinates, the area's right and bottom edges as x + width and
// y + height (beyond them the values go past 1). An empty area gives 0.
QPointF AreaDeflection(const QRect& area, const QPoint& pointer);
// The velocity a deflection (-1 to 1) commands at the given top speed: the top speed at the
// edge, falling off exponentially towards the centre (about 0.0067 of it there) so that small
// movements near the centre are fine; exactly 0 on the centre line. Beyond the edge the edge's
// speed holds: never more than the top speed.
double JoystickVelocity(double deflection, double topSpeed);
// The deflection at which the velocity reaches the given share (above 0, up to 1) of the top
// speed, for the marks drawn in the areas.
double JoystickDeflectionAt(double speedShare);
// The point of the area nearest to the pointer: where an armed area keeps the pointer.
QPoint ConfinePointer(const QRect& area, const QPoint& pointer);

enum class JoystickArea { XY, Z };

// Whether each area was armed at the last tick, kept for the whole run so that an area
// disarmed just before the dialog closed still gets its last (zero) command.
struct JoystickArming {
    bool xy = false;
    bool z = false;
};

// What the dialog shows.
struct JoystickScreen {
    std::array<QString, 3> lowestText;  // "%.1f", the slider's left end per axis
    std::array<QString, 3> highestText; // "%.1f", its right end
    std::array<double, 3> topSpeed{};   // the top speed each slider chose
    std::array<QString, 3> commandText{QStringLiteral("0.00"), QStringLiteral("0.00"),
                                       QStringLiteral("0.00")}; // "%.2f" of each velocity
    bool xyArmed = false;
    bool zArmed = false;
    // The pointer's place in each area at the last tick, for drawing (0 when outside).
    QPointF xyDeflection;
    double zDeflection = 0.0;
};

// The on-screen joystick's rules: the top speeds, arming, what each tick sends, the stop on
// close. It sends through the port on the caller's (the user-interface) thread.
class OnScreenJoystick {
public:
    // Told when the controller does not take an area's command, once until it takes one again:
    // "X, Y: not jogged: the pendant e-stop is activated".
    using Reporter = std::function<void(const QString& text, bool failed)>;

    OnScreenJoystick(CommandPort& port, const ControllerState& state, JoystickArming& lastTick,
                     const JoystickSpeedRanges& ranges);

    const JoystickScreen& Screen() const { return screen_; }
    void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }

    // A slider let go at position 0 to kJoystickSliderMax (axis 0 X).
    void SliderSet(int axis, int position);
    // A double-click inside the area; returns whether it is armed now.
    bool ToggleArmed(JoystickArea area);
    // The dialog lost the user's attention (another window became active): both areas are
    // disarmed, so their zero commands follow at the next tick.
    void Disarm();
    // One tick: the areas and the pointer in screen coordinates. Velocities are computed and
    // shown always (0 for an area the pointer is not in: an armed area whose hold on the
    // pointer failed stops rather than runs on); they are sent only while the Testing view is
    // the one shown: X and Y while the X/Y area is armed, Z while the Z area is armed, and once
    // more (at 0) after an area was disarmed. A failed command is not repeated as such, but the
    // zero command after a disarm is sent again at each tick until it is taken.
    void Tick(const QRect& xyArea, const QRect& zArea, const QPoint& pointer,
              bool testingViewShown);
    // The dialog closes: an armed area, or a disarmed one whose zero command has not gone out
    // yet, stops all three axes. Both areas end disarmed.
    void Close();

private:
    CommandPort& port_;
    const ControllerState& state_;
    JoystickArming& lastTick_;
    JoystickSpeedRanges ranges_;
    JoystickScreen screen_;
    Reporter reporter_;
    std::array<bool, 2> refusalTold_{}; // X/Y area, Z area
};

} // namespace velmora::machine
