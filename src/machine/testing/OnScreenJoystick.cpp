/*
 * Turns the pointer's place into jog velocities: an area gives a deflection from -1 to 1, an
 * exponential curve scales it by the top speed the slider chose, and Tick sends the result for the
 * areas that are armed. The arming seen at the last tick is held by reference outside the object;
 * comparing it with the present arming is what brings out the zero command after a disarm. Arming
 * and disarming only set flags, so nothing reaches the controller before the next Tick or Close.
 */
#include "machine/testing/OnScreenJoystick.h"

#include "machine/CommandPort.h"
#include "machine/ControllerState.h"
#include "machine/testing/MoveRefusal.h"
#include "machine/testing/NumberFields.h"

#include <algorithm>
#include <cmath>

namespace velmora::machine {
namespace {

constexpr std::uint8_t kMaskXY = 0x03;
constexpr std::uint8_t kMaskZ = 0x04;
constexpr std::uint8_t kMaskAll = 0x07;
// How steeply the velocity falls off from the edge towards the centre.
constexpr double kFallOff = 5.0;

// Infinity becomes 0 as well, so SliderSet never has to subtract one infinity from another, which
// would give NaN.
double Speed(float configured) {
    return std::isfinite(configured) && configured > 0.0F ? double{configured} : 0.0;
}

} // namespace

JoystickSpeedRanges JoystickSpeeds(const config::AccessoryParams& accessory,
                                   const config::AxisDefineSet& define, bool volumeKnown) {
    JoystickSpeedRanges ranges;
    for (std::size_t axis = 0; axis < ranges.size(); ++axis) {
        const double normal = Speed(accessory.fJoystickTopSpeedNormal[axis]);
        if (volumeKnown) {
            ranges[axis] = {normal, Speed(accessory.fJoystickTopSpeedRapid[axis])};
        } else {
            // Both ends of the range are the same here, so moving the slider changes nothing. A
            // volume-finding speed of 20 with a normal speed of 15 gives 15 for both.
            const double slow = std::min(Speed(define[axis].fVolumeFindVelocity), normal);
            ranges[axis] = {slow, slow};
        }
    }
    return ranges;
}

QPointF AreaDeflection(const QRect& area, const QPoint& pointer) {
    if (area.isEmpty()) {
        return {};
    }
    const double width = area.width();
    const double height = area.height();
    // Screen y grows downwards, so v is measured up from the bottom edge. With y 0 and height 200,
    // a pointer at y 50 gives (200 - 50) * 2 / 200 - 1 = 0.5.
    const double bottom = area.y() + height;
    const double u = (pointer.x() - area.x()) * 2.0 / width - 1.0;
    const double v = (bottom - pointer.y()) * 2.0 / height - 1.0;
    return {u, v};
}

double JoystickVelocity(double deflection, double topSpeed) {
    const double w = std::clamp(deflection, -1.0, 1.0);
    // The curve never reaches zero, so without this case a pointer on the centre line would still
    // command a slow creep.
    if (w == 0.0) {
        return 0.0;
    }
    // The curve works on the magnitude and the sign is put back after it: at top speed 100, a
    // deflection of 0.5 gives exp(-2.5) * 100, about 8.2, and -0.5 gives about -8.2.
    const double magnitude = std::exp(kFallOff * (std::abs(w) - 1.0)) * topSpeed;
    return w > 0.0 ? magnitude : -magnitude;
}

double JoystickDeflectionAt(double speedShare) {
    // The curve of JoystickVelocity solved for the deflection: a share of 0.5 gives 1 + ln(0.5) /
    // 5, about 0.86.
    return 1.0 + std::log(speedShare) / kFallOff;
}

QPoint ConfinePointer(const QRect& area, const QPoint& pointer) {
    // An empty rectangle has crossed edges, and std::clamp is undefined when the lower bound
    // exceeds the upper.
    if (area.isEmpty()) {
        return pointer;
    }
    // right() and bottom() are the last pixels inside, so a confined pointer still passes the
    // contains() test in Tick.
    return {std::clamp(pointer.x(), area.left(), area.right()),
            std::clamp(pointer.y(), area.top(), area.bottom())};
}

OnScreenJoystick::OnScreenJoystick(CommandPort& port, const ControllerState& state,
                                   JoystickArming& lastTick, const JoystickSpeedRanges& ranges)
    : port_(port), state_(state), lastTick_(lastTick), ranges_(ranges) {
    for (std::size_t axis = 0; axis < ranges_.size(); ++axis) {
        screen_.lowestText[axis] = FormatFixed(ranges_[axis].lowest, 1);
        screen_.highestText[axis] = FormatFixed(ranges_[axis].highest, 1);
        screen_.topSpeed[axis] = ranges_[axis].lowest;
    }
}

void OnScreenJoystick::SliderSet(int axis, int position) {
    if (axis < 0 || axis >= static_cast<int>(ranges_.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(axis);
    const JoystickSpeedRange& range = ranges_[index];
    const int clamped = std::clamp(position, 0, kJoystickSliderMax);
    // A range of 10 to 50 at position 25 gives 10 + 40 * 25 / 100 = 20.
    screen_.topSpeed[index] =
        range.lowest + (range.highest - range.lowest) * clamped / kJoystickSliderMax;
}

bool OnScreenJoystick::ToggleArmed(JoystickArea area) {
    bool& armed = area == JoystickArea::XY ? screen_.xyArmed : screen_.zArmed;
    armed = !armed;
    return armed;
}

void OnScreenJoystick::Disarm() {
    screen_.xyArmed = false;
    screen_.zArmed = false;
}

void OnScreenJoystick::Tick(const QRect& xyArea, const QRect& zArea, const QPoint& pointer,
                            bool testingViewShown) {
    const auto deflectionIn = [&pointer](const QRect& area) {
        return area.contains(pointer) ? AreaDeflection(area, pointer) : QPointF();
    };
    screen_.xyDeflection = deflectionIn(xyArea);
    screen_.zDeflection = deflectionIn(zArea).y();
    const std::array<double, 3> deflection = {screen_.xyDeflection.x(), screen_.xyDeflection.y(),
                                              screen_.zDeflection};
    std::array<float, 3> velocity{};
    for (std::size_t axis = 0; axis < velocity.size(); ++axis) {
        velocity[axis] =
            static_cast<float>(JoystickVelocity(deflection[axis], screen_.topSpeed[axis]));
        // The text is made before the arming is applied, so an unarmed area shows what it would
        // command.
        screen_.commandText[axis] = FormatFixed(velocity[axis], 2);
    }
    // Leaving here keeps lastTick_ as it is, so a zero command still due goes out once the Testing
    // view is shown again.
    if (!testingViewShown) {
        return;
    }
    // Each Jog call below is handed all three velocities, so those of an unarmed area are cleared
    // first. This also makes the command after a disarm a stop.
    if (!screen_.xyArmed) {
        velocity[0] = 0.0F;
        velocity[1] = 0.0F;
    }
    if (!screen_.zArmed) {
        velocity[2] = 0.0F;
    }
    // An armed area's command that fails is simply replaced by the next tick's; the zero command
    // after a disarm has no successor, so it stays due until the controller takes it.
    // A refusal is told once, with the reason the last status gives, until a command is taken.
    const auto send = [&](bool armed, bool& last, std::uint8_t mask, bool& told) {
        if (!armed && !last) {
            return;
        }
        const bool taken = port_.Jog(mask, velocity, state_.ProbeTripBlock());
        // An armed area is remembered even when its command was refused, so its disarm still sends
        // a stop. Once disarmed, only a taken command clears the memory.
        if (taken || armed) {
            last = armed;
        }
        if (taken) {
            told = false;
        } else if (!told && reporter_) {
            told = true;
            reporter_(QStringLiteral("%1: %2: %3")
                          .arg(AxesName(mask),
                               armed ? QStringLiteral("not jogged")
                                     : QStringLiteral("stop not confirmed"),
                               RefusalReason(state_)),
                      true);
        }
    };
    send(screen_.xyArmed, lastTick_.xy, kMaskXY, refusalTold_[0]);
    send(screen_.zArmed, lastTick_.z, kMaskZ, refusalTold_[1]);
}

void OnScreenJoystick::Close() {
    // An area armed now or at the last tick may have an axis under way.
    if (screen_.xyArmed || screen_.zArmed || lastTick_.xy || lastTick_.z) {
        // Only a taken stop clears the shared arming. After a refusal it stays as the last tick
        // left it, so a later joystick given the same arming can still send the zero command that
        // is due.
        if (port_.Jog(kMaskAll, {0.0F, 0.0F, 0.0F}, state_.ProbeTripBlock())) {
            lastTick_ = {};
        }
    }
    Disarm();
}

} // namespace velmora::machine
