#include "machine/stepresponse/StepResponseReadout.h"

#include "machine/stepresponse/PlottedSteps.h"

namespace velmora::machine {

bool StepResponseReadout::Follow(const TuningPlotModel& plot,
                                 const std::optional<TuningIntake>& intake) {
    bool changed = false;
    if (plot.ClearCount() != clearsSeen_) {
        clearsSeen_ = plot.ClearCount();
        tracker_.Clear();
        fresh_ = true;
        changed = latest_.has_value();
        latest_.reset();
    } else if (frozenSeen_ && !plot.Frozen()) {
        // The samples of the freeze were never taken. The latest one the plot holds is the
        // controller's state as the freeze ends: the next leg is measured from it when the axis
        // stands settled there, on the plot's time, where the gap adds nothing.
        const double time = plot.Rows().empty() ? 0.0 : plot.Rows().back().time;
        tracker_.RestartFrom(StepSampleOf({time, TuningValues(plot.LatestSample())}));
        fresh_ = false;
    }
    frozenSeen_ = plot.Frozen();
    if (intake && fresh_) {
        // A Go right after the plot starts afresh: one sample settled there is enough to know
        // where the move starts.
        tracker_.RestartFrom(StepSampleOf(intake->row));
        fresh_ = false;
    } else if (intake) {
        if (auto leg = tracker_.Take(StepSampleOf(intake->row))) {
            latest_ = leg;
            changed = true;
        }
    }
    return changed;
}

std::array<QString, kStepResponseFields> StepResponseReadout::Texts() const {
    if (!latest_) {
        const QString none(QChar(0x2014));
        return {none, none, none, none};
    }
    const StepResponse& r = *latest_;
    return {r.riseTime ? QStringLiteral("%1 ms").arg(*r.riseTime * 1000.0, 0, 'f', 1)
                       : QStringLiteral("not reached"),
            QStringLiteral("%1 %").arg(r.overshootPercent, 0, 'f', 1),
            r.settlingTime ? QStringLiteral("%1 ms").arg(*r.settlingTime * 1000.0, 0, 'f', 0)
                           : QStringLiteral("not settled"),
            QStringLiteral("%1 counts").arg(r.peakError)};
}

} // namespace velmora::machine
