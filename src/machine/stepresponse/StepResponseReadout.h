#pragma once

// The step-response figures beside the Tuning view's live plot. Every sample the plot takes for
// the selected axis goes through a StepResponseTracker, in order and with its plot time, and the
// figures of the last move leg it finished (a Go, each leg of a cycle) stay shown until the plot
// is cleared (another axis or update period, a connection), which clears them too. A frozen plot
// takes no samples, so nothing is measured while it is frozen, and a leg the freeze cut through
// is never measured with its middle missing.

#include "machine/stepresponse/StepResponse.h"
#include "machine/tuningplot/TuningPlotModel.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace velmora::machine {

// Rise time (10-90 %), overshoot, settling time, peak following error.
inline constexpr std::size_t kStepResponseFields = 4;

class StepResponseReadout {
public:
    // The selected axis's following-error window (uiFollowingErrWindow, counts) that settling is
    // measured against, from the next finished leg on.
    void SetWindow(std::uint32_t errorWindow) { tracker_.SetWindow(errorWindow); }

    // Follows the plot after every call on it, with the sample the call took if it took one.
    // True when the figures changed.
    bool Follow(const TuningPlotModel& plot, const std::optional<TuningIntake>& intake = {});

    // The last finished leg since the plot was last cleared.
    const std::optional<StepResponse>& Latest() const { return latest_; }

    // "12.3 ms", "4.1 %", "85 ms", "37 counts"; each "—" while no leg was measured, and "not
    // reached" or "not settled" for a rise or settling the leg never reached.
    std::array<QString, kStepResponseFields> Texts() const;

private:
    StepResponseTracker tracker_;
    std::optional<StepResponse> latest_;
    unsigned clearsSeen_ = 0;
    bool frozenSeen_ = false;
    bool fresh_ = true; // no sample since the plot was cleared
};

} // namespace velmora::machine
