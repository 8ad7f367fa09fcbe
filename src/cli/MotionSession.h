#pragma once

// The machine-side parts of velmora-cli's moves: the command port, the controller state with its
// probe trip block and the axis panels' motion rules (machine::AxisMotion). The trip mode stays
// "Ignore" unless a command asks for another; when the session ends, a cycle still running is
// stopped and the trip mode goes back to "Ignore", as the desktop program's frame does when it
// closes.

#include "config/ParameterStore.h"
#include "link/LinkContext.h"
#include "machine/ControllerState.h"
#include "machine/LinkCommandPort.h"
#include "machine/LogFolder.h"
#include "machine/testing/AxisMotion.h"
#include "machine/testing/CycleFiles.h"

#include <QString>
#include <optional>

namespace velmora::cli {

struct MotionSession {
    // settingsPath: the desktop program's settings file, whose log folder the cycle files use;
    // empty for the default log folder.
    explicit MotionSession(link::LinkContext& link, const QString& settingsPath = {});
    ~MotionSession();
    MotionSession(const MotionSession&) = delete;
    MotionSession& operator=(const MotionSession&) = delete;

    config::ParameterStore store;
    machine::LinkCommandPort port;
    machine::ControllerState state{port};
    machine::LogFolder folder;
    machine::CycleFiles files{folder};
    machine::AxisMotion motion{port, state, files};
};

// The trip mode of --trip: "expected" or "unexpected"; none for anything else ("ignore" is the
// mode without --trip).
std::optional<machine::TripMode> TripModeNamed(const QString& name);

// "X", "Y" or "Z".
QChar AxisLetter(int axis);

// The commands that follow a motion read the axis and the status this often.
inline constexpr int kWaitPeriodMs = 10;

// The reads a command makes, kWaitPeriodMs apart, before it gives up waiting for a move of
// distanceMm: the time the move needs at its velocity and acceleration (a trapezoid's), then the
// start wait and the leg's limit of the step-response capture as a margin.
long long WaitReads(double distanceMm, double velocity, double acceleration);

} // namespace velmora::cli
