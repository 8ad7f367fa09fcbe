/*
 * Sets up and ends the machine-side objects a move needs, and holds the helpers for trip names,
 * axis letters and waiting time. The members are built in the order the header declares them, each
 * on top of earlier ones.
 */
#include "cli/MotionSession.h"

#include "machine/stepresponse/MoveCapture.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli {

MotionSession::MotionSession(link::LinkContext& link, const QString& settingsPath)
    : port(link, store), folder(settingsPath) {}

// The body runs before any member is destroyed, so ShutDown still has a live port to work through.
MotionSession::~MotionSession() {
    state.ShutDown();
}

std::optional<machine::TripMode> TripModeNamed(const QString& name) {
    if (name == QLatin1String("expected")) {
        return machine::TripMode::Expected;
    }
    if (name == QLatin1String("unexpected")) {
        return machine::TripMode::Unexpected;
    }
    return std::nullopt;
}

// The axis must be 0, 1 or 2, as it indexes the string directly.
QChar AxisLetter(int axis) {
    return QStringLiteral("XYZ")[axis];
}

long long WaitReads(double distanceMm, double velocity, double acceleration) {
    // A zero, negative or NaN rate gives 0 s, leaving the margin alone. For 100 mm at 50 mm/s and
    // 500 mm/s^2 this is 2 + 0.2 = 2.2 s, or 220 reads before the margin.
    const double moveSeconds = velocity > 0.0 && acceleration > 0.0
                                   ? distanceMm / velocity + 2.0 * velocity / acceleration
                                   : 0.0;
    // A day at most: a target beyond any travel is the controller's to refuse or end.
    constexpr double kLongestWait = 24.0 * 3600.0;
    const double seconds = std::isfinite(moveSeconds) ? std::min(moveSeconds, kLongestWait) : 0.0;
    const double margin =
        static_cast<double>(machine::kStartWaitNs + machine::kLegCapNs) / 1'000'000'000.0;
    return std::llround(std::ceil((seconds + margin) * 1000.0 / kWaitPeriodMs));
}

} // namespace velmora::cli
