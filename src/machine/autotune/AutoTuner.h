#pragma once

// The auto-tuner of one axis: it measures the mechanics with moves inside a travel window,
// fits a model, designs gains with the preset's margins and proves them with the same test move
// under the old and the new gains. It speaks to the controller only through its TunerPort and
// keeps time only by its TunerClock, so a test runs it against the simulator on stepped time.
//
// Run is synchronous and runs on the caller's thread (the command line's, or a worker of the
// desktop dialog); RequestStop may be called from any thread. Safety:
//   - nothing moves unless the axis stands inside the window, enabled and without faults;
//   - every target lies inside the window, and the carriage leaving it aborts;
//   - the test moves keep to the speed and acceleration caps, and to the acceleration at which
//     the first gentle leg says the drive's wind-up stays within half the synchronization window
//     and the current within its share of the amplifier limit;
//   - an e-stop, a fault or limit of the axis, a lost link, the engineer's stop or the machine
//     time budget aborts: the axis is stopped and the gains it had are written back.
//
// The desktop's dialog runs Run on a worker thread, shows onPhase as the progress and calls
// RequestStop for Cancel; AutoTunePresenter holds its rules and AutoTuneCurves its curves.

#include "config/AxisTuningParams.h"
#include "machine/autotune/ExcitationPlan.h"
#include "machine/autotune/GainDesign.h"
#include "machine/autotune/PlantFit.h"
#include "machine/autotune/ProofVerdict.h"
#include "machine/autotune/TunerPort.h"
#include "machine/stepresponse/MoveCapture.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::machine::autotune {

enum class TunePhase : std::uint8_t { Checking, Exciting, Fitting, Designing, Proving, Done };

struct TuneRequest {
    int axis = 0;
    TravelWindow window;          // mm
    double speedCap = 0.0;        // mm/s; 0: half the axis's trajectory speed limit
    double accelerationCap = 0.0; // mm/s^2; 0: the axis's trajectory acceleration limit
    double currentShare = 0.7;    // of the amplifier's current limit
    TunePreset preset = TunePreset::Standard;
    // Keep the new gains when they proved better; otherwise the old ones always come back.
    bool keep = false;
};

enum class TuneOutcome : std::uint8_t {
    Better,    // the new gains proved better (kept when asked)
    NotBetter, // they did not: the old gains are back
    Aborted,   // stopped on the way: the axis stopped, the old gains back
    Refused,   // nothing was moved (the request or the axis's state does not allow it)
    Failed,    // measured, but the fit or the design found nothing to propose
};

struct ProofMove {
    std::optional<StepFigures> figures;
    std::vector<records::AxisTuningSample> records;
};

struct TuneReport {
    TuneOutcome outcome = TuneOutcome::Refused;
    QString reason;
    std::optional<PlantFit> fit;
    std::optional<Design> design;
    config::AxisTuningParams before{};
    config::AxisTuningParams proposed{};
    ProofMove oldMove;
    ProofMove newMove;
    bool newGainsKept = false;
    // Whether the gains the axis had are in force again (or never left).
    bool oldGainsInForce = true;
    int moves = 0;
    double machineSeconds = 0.0;
    std::vector<records::AxisTuningSample> excitation;
};

// The machine time and the number of moves one run may take.
inline constexpr double kMachineSecondsBudget = 60.0;
inline constexpr int kMovesBudget = 40;

class AutoTuner {
public:
    AutoTuner(TunerPort& port, TunerClock& clock) : port_(port), clock_(clock) {}

    TuneReport Run(const TuneRequest& request);
    void RequestStop() { stop_.store(true); }

    // Called as each phase starts (on the thread of Run).
    std::function<void(TunePhase)> onPhase;
    // Asked with every sample (on the thread of Run): true stops as RequestStop does.
    std::function<bool()> stopRequested;

private:
    struct Context;
    // One move to target and its records until the axis settled; none after an abort.
    std::optional<CapturedLeg> MoveAndWatch(Context& c, const PlannedLeg& leg);
    bool Checked(Context& c);
    void Abort(Context& c, const QString& why);
    void Phase(TunePhase phase);

    TunerPort& port_;
    TunerClock& clock_;
    std::atomic<bool> stop_{false};
};

} // namespace velmora::machine::autotune
