/*
 * Tunes one axis by moving it: Run checks the machine, excites the axis, fits a model, designs
 * gains and compares the same move under the old and the new ones. Each test move goes through
 * MoveAndWatch, which calls Checked once per polling step and returns the recorded leg, or nothing
 * after an abort. One Context carries the state of the run between them. Abort stops the axis,
 * restores the gains if needed and fills in the report, so that Run only has to return it. New
 * gains are not written until the old ones have been through their proof move.
 */
#include "machine/autotune/AutoTuner.h"

#include "link/AxisStatus.h"
#include "machine/autotune/UniformSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::machine::autotune {
namespace {
using namespace std::chrono_literals;

constexpr auto kSamplePeriod = 1ms;
// The status is read once in this many samples.
constexpr int kStatusEvery = 10;
// This many reads in a row without an answer is a lost link.
constexpr int kFailedReadsLost = 100;
// The first gentle leg's wind-up and current may grow to these shares of their limits when the
// acceleration is scaled up.
constexpr double kSyncWindowShare = 0.5;
constexpr std::uint32_t kWindowDisabled = 0x3FFFFFFF;
// Kept apart from the fault bits so that reaching a limit gets its own reason in the report.
constexpr std::uint16_t kLimitBits =
    link::axis_bits::kPosLimit | link::axis_bits::kNegLimit | link::axis_bits::kLimit;

bool EStopActive(const link::MachineStatus& s) {
    const auto activated = static_cast<std::uint8_t>(link::EStopState::Activated);
    return s.pendantEStop == activated || s.chassisEStop == activated ||
           s.softwareEStop == activated;
}
} // namespace

// What one run shares with its helpers, made anew by Run so that counters and flags start fresh.
// The tuning set must stay as it was read, because it is what gets written back.
struct AutoTuner::Context {
    TuneRequest request;
    config::AxisDefineParams define{};
    config::AxisTuningSet tuning{};
    EncoderScale scale;
    double speed = 0.0;
    double acceleration = 0.0;
    std::size_t axis = 0;
    TuneReport report;
    // Empty until the first sample is counted; machine time runs from there across all legs.
    std::optional<std::int64_t> firstStamp;
    std::int64_t lastStamp = 0;
    int samplesSinceStatus = 0;
    int failedReads = 0;
    // True from just before the new gains are written until the old set is back. Abort writes
    // gains only while it is set.
    bool gainsChanged = false;
    bool aborted = false;
};

void AutoTuner::Phase(TunePhase phase) {
    if (onPhase) {
        onPhase(phase);
    }
}

void AutoTuner::Abort(Context& c, const QString& why) {
    // The first reason stands; a later call neither stops the axis nor writes again.
    if (c.aborted) {
        return;
    }
    c.aborted = true;
    // The stop is commanded before the old gains are written, so that they are not swapped in the
    // middle of a commanded move.
    port_.StopMotion();
    if (c.gainsChanged) {
        // A failed write leaves the flag set, and the report then says that the old gains are not
        // in force.
        c.gainsChanged = !port_.WriteTuningSet(c.tuning);
    }
    c.report.oldGainsInForce = !c.gainsChanged;
    c.report.outcome = TuneOutcome::Aborted;
    c.report.reason = c.report.oldGainsInForce
                          ? why
                          : why + QStringLiteral("; the old gains could not be written back");
}

// The stop request, the machine status, the time budget: false (after an abort) when the run
// must end.
bool AutoTuner::Checked(Context& c) {
    if (stop_.load() || (stopRequested && stopRequested())) {
        Abort(c, QStringLiteral("stopped by the engineer"));
        return false;
    }
    // Machine time is the span between record stamps, so pauses between legs count once the next
    // leg delivers records.
    if (c.report.machineSeconds > kMachineSecondsBudget) {
        Abort(c,
              QStringLiteral("the machine time budget (%1 s) ran out").arg(kMachineSecondsBudget));
        return false;
    }
    // The counter is tested before it grows, so the status is read on the first call, then on the
    // 11th and the 21st. It runs on across legs.
    if (c.samplesSinceStatus++ % kStatusEvery != 0) {
        return true;
    }
    const auto status = port_.ReadStatus();
    if (!status) {
        Abort(c, QStringLiteral("the link to the controller was lost"));
        return false;
    }
    if (EStopActive(*status)) {
        Abort(c, QStringLiteral("an e-stop is activated"));
        return false;
    }
    const std::uint16_t word = status->axisStatus.at(c.axis);
    if ((word & kLimitBits) != 0) {
        Abort(c, QStringLiteral("the axis reached a limit"));
        return false;
    }
    if ((word & link::axis_bits::kFaultMask) != 0 ||
        status->machineState == static_cast<std::uint8_t>(link::MachineState::InFault)) {
        Abort(c,
              QStringLiteral("the axis faulted (status 0x%1)").arg(word, 4, 16, QLatin1Char('0')));
        return false;
    }
    return true;
}

std::optional<CapturedLeg> AutoTuner::MoveAndWatch(Context& c, const PlannedLeg& leg) {
    // The budget covers the whole run, ways back included. Only moves the controller accepted are
    // counted.
    if (c.report.moves >= kMovesBudget) {
        Abort(c, QStringLiteral("the move budget (%1 moves) ran out").arg(kMovesBudget));
        return std::nullopt;
    }
    records::MoveRecord move;
    // One bit per axis: axis 2 gives 4, and the entries of the other axes keep their defaults.
    move.axisMask = static_cast<std::uint8_t>(1U << c.axis);
    move.target.at(c.axis) = leg.target;
    move.velocity.at(c.axis) = static_cast<float>(leg.speed);
    move.acceleration.at(c.axis) = static_cast<float>(leg.acceleration);
    move.jerk.at(c.axis) = std::numeric_limits<float>::infinity();
    MoveCapture capture(c.tuning.at(c.axis).uiSettleCountWindow);
    // The record before the move, so the leg starts at rest.
    const auto before = port_.ReadSample(c.request.axis);
    if (!before) {
        Abort(c, QStringLiteral("the link to the controller was lost"));
        return std::nullopt;
    }
    capture.Take(*before);
    // The capture is given its target in encoder counts: 12.5 mm at 1000 counts per mm is 12500.
    // lround takes the nearest count, where a plain cast would drop the fraction.
    capture.Commanded(static_cast<std::int32_t>(
        std::lround(leg.target * static_cast<double>(c.define.uiLinearResolution))));
    if (!port_.Move(move)) {
        Abort(c, QStringLiteral("the controller refused a test move"));
        return std::nullopt;
    }
    ++c.report.moves;
    // The loop is left only by a return: with the finished leg, or with nothing once Abort has
    // filled in the report.
    while (true) {
        clock_.Wait(kSamplePeriod);
        if (!Checked(c)) {
            return std::nullopt;
        }
        const auto sample = port_.ReadSample(c.request.axis);
        if (!sample) {
            // Single failed reads are passed over; the 100th in a row ends the run, after at least
            // 100 waits of 1 ms. An answer in between starts the count again.
            if (++c.failedReads >= kFailedReadsLost) {
                Abort(c, QStringLiteral("the link to the controller was lost"));
                return std::nullopt;
            }
            continue;
        }
        c.failedReads = 0;
        // Polling can outrun the arrival of new records, and a repeated one must not enter the
        // capture twice. The firstStamp test lets the first record in whatever its stamp is.
        if (sample->timeNs <= c.lastStamp && c.firstStamp) {
            continue; // the same record read again
        }
        c.firstStamp = c.firstStamp.value_or(sample->timeNs);
        c.lastStamp = sample->timeNs;
        c.report.machineSeconds = static_cast<double>(c.lastStamp - *c.firstStamp) * 1e-9;
        const double position =
            sample->linPosSrc / static_cast<double>(c.define.uiLinearResolution);
        // Tested before the capture sees the sample, so a leg cannot finish on a position outside
        // the window. The ends themselves count as inside.
        if (position < c.request.window.low || position > c.request.window.high) {
            Abort(c, QStringLiteral("the axis left the travel window (at %1 mm)")
                         .arg(position, 0, 'f', 3));
            return std::nullopt;
        }
        // A leg that did not settle within the capture's time ends there: the records still
        // measure, and a proof move's figures say it did not settle.
        if (auto done = capture.Take(*sample)) {
            return done;
        }
    }
}

TuneReport AutoTuner::Run(const TuneRequest& request) {
    stop_.store(false);
    Context c;
    c.request = request;
    c.report.outcome = TuneOutcome::Refused;
    Phase(TunePhase::Checking);
    // Used before any move or write, so there is nothing to undo and the outcome set above stands.
    const auto refuse = [&](const QString& why) {
        c.report.reason = why;
        return c.report;
    };
    if (request.axis < 0 || request.axis > 2) {
        return refuse(QStringLiteral("no such axis"));
    }
    c.axis = static_cast<std::size_t>(request.axis);
    const auto define = port_.ReadDefineSet();
    const auto tuning = port_.ReadTuningSet();
    const auto status = port_.ReadStatus();
    const auto sample = port_.ReadSample(request.axis);
    if (!define || !tuning || !status || !sample) {
        return refuse(QStringLiteral("the controller did not answer"));
    }
    c.define = define->at(c.axis);
    c.tuning = *tuning;
    c.report.before = c.tuning.at(c.axis);
    // The proposal starts as a copy, so parameters the design does not set keep their present
    // values.
    c.report.proposed = c.report.before;
    // The linear resolution is a divisor further down, and the current limit bounds the
    // acceleration. The negated tests also refuse NaN.
    if (c.define.uiLinearResolution == 0 || c.define.uiRotaryResolution == 0 ||
        !(c.define.fMechanicalLead > 0.0F) || !(c.define.fAmplifierCurrentLimit > 0.0F)) {
        return refuse(QStringLiteral("the axis is not configured"));
    }
    c.scale = ScaleOf(c.define);
    const TravelWindow ends = UsableEnds(request.window);
    if (!std::isfinite(request.window.low) || !std::isfinite(request.window.high) ||
        !(ends.high - ends.low >= kLeastTravel)) {
        return refuse(
            QStringLiteral("the travel window is too small (at least %1 mm inside its ends)")
                .arg(kLeastTravel));
    }
    const double at = sample->linPosSrc / static_cast<double>(c.define.uiLinearResolution);
    // A start outside the window would abort the first leg at its first sample, so it is refused
    // before anything moves.
    if (at < request.window.low || at > request.window.high) {
        return refuse(QStringLiteral("the axis stands at %1 mm, outside the travel window")
                          .arg(at, 0, 'f', 3));
    }
    const std::uint16_t word = status->axisStatus.at(c.axis);
    if (EStopActive(*status) || (word & link::axis_bits::kEnabled) == 0 ||
        (word & (link::axis_bits::kFaultMask | kLimitBits)) != 0 ||
        status->machineState != static_cast<std::uint8_t>(link::MachineState::Idle)) {
        return refuse(QStringLiteral("the machine is not idle with the axis enabled and free of "
                                     "faults"));
    }
    // A cap can lower the axis's limit but not raise it: with a limit of 500 a cap of 800 gives
    // 500, and no cap gives 250. Acceleration starts from the full limit when uncapped, since the
    // first leg's measurements can still lower it.
    c.speed = request.speedCap > 0.0 ? std::min(request.speedCap, double{c.define.fTrajSpeedLimit})
                                     : double{c.define.fTrajSpeedLimit} / 2.0;
    c.acceleration = request.accelerationCap > 0.0
                         ? std::min(request.accelerationCap, double{c.define.fTrajAccDecLimit})
                         : double{c.define.fTrajAccDecLimit};

    Phase(TunePhase::Exciting);
    const PlannedLeg first = FirstLeg(at, request.window, c.speed, c.acceleration);
    auto leg = MoveAndWatch(c, first);
    if (!leg) {
        return c.report;
    }
    // How hard the rest may push: the wind-up and the current per acceleration seen.
    double windUpPerAcc = 0.0;
    double currentPerAcc = 0.0;
    for (const records::AxisTuningSample& r : leg->records) {
        const double acc = std::abs(double{r.cmdAcc}) * c.scale.mmPerRev;
        // Samples at low acceleration are left out, since dividing by a value near zero would give
        // huge ratios.
        if (acc > 0.5 * first.acceleration) {
            windUpPerAcc = std::max(windUpPerAcc, std::abs(static_cast<double>(r.syncErr)) / acc);
            currentPerAcc = std::max(currentPerAcc, std::abs(double{r.current}) / acc);
        }
    }
    const std::uint32_t syncWindow = c.define.uiSyncErrWindow;
    // Wind-up is taken as proportional to acceleration. An error of 40 counts at 1000 mm/s^2 is
    // 0.04 per unit, so half of a 500 count window allows 250 / 0.04 = 6250. A window of zero or
    // kWindowDisabled sets no bound.
    if (syncWindow != 0 && syncWindow != kWindowDisabled && windUpPerAcc > 0.0) {
        c.acceleration = std::min(c.acceleration, kSyncWindowShare * syncWindow / windUpPerAcc);
    }
    // The same for the current: 2 at 1000 mm/s^2 is 0.002 per unit, so a limit of 10 and a share
    // of 0.7 allow 3500. Taking the minimum means that neither bound can raise the acceleration.
    if (currentPerAcc > 0.0) {
        c.acceleration =
            std::min(c.acceleration, request.currentShare *
                                         double{c.define.fAmplifierCurrentLimit} / currentPerAcc);
    }
    c.report.excitation = leg->records;
    for (const PlannedLeg& next :
         ExcitationLegs(first.target, request.window, c.speed, c.acceleration)) {
        leg = MoveAndWatch(c, next);
        if (!leg) {
            return c.report;
        }
        c.report.excitation.insert(c.report.excitation.end(), leg->records.begin(),
                                   leg->records.end());
    }

    Phase(TunePhase::Fitting);
    const std::vector<Segment> segments = ToSegments(c.report.excitation, c.scale);
    QString why;
    // No gains have been written yet, so a failed fit or design returns directly, without Abort.
    c.report.fit = FitPlant(segments, why);
    if (!c.report.fit) {
        // A slow or irregular link leaves gaps the even time base does not bridge.
        c.report.outcome = TuneOutcome::Failed;
        c.report.reason = QStringLiteral("%1 (%2 records read in %3 s of machine time)")
                              .arg(why)
                              .arg(c.report.excitation.size())
                              .arg(c.report.machineSeconds, 0, 'f', 1);
        return c.report;
    }
    Phase(TunePhase::Designing);
    c.report.design = DesignGains(c.report.fit->model, request.preset);
    if (!c.report.design) {
        c.report.outcome = TuneOutcome::Failed;
        c.report.reason = QStringLiteral("no gains keep the %1 margins on the fitted model")
                              .arg(PresetName(request.preset));
        return c.report;
    }
    const TunedGains& g = c.report.design->gains;
    config::AxisTuningParams& p = c.report.proposed;
    p.fVelKp = static_cast<float>(g.kvp);
    p.fVelKi = static_cast<float>(g.kvi);
    p.fPosKp = static_cast<float>(g.kpp);
    p.fPosKi = static_cast<float>(g.kpi);
    p.fKvff = static_cast<float>(g.kvff);
    p.fKaff = static_cast<float>(g.kaff);
    p.uiLPFFreq = g.lpfHz;

    // The proof: the same move end to end under the old gains and the new, each followed by the
    // way back.
    Phase(TunePhase::Proving);
    // The target is the usable end that the first leg did not go to.
    const PlannedLeg out{first.target == ends.low ? ends.high : ends.low, c.speed, c.acceleration};
    const PlannedLeg back{first.target, c.speed, c.acceleration};
    const auto prove = [&](ProofMove& proof) {
        auto measured = MoveAndWatch(c, out);
        if (!measured) {
            return false;
        }
        // Stored before the way back, so the report keeps the measured move even if the return leg
        // aborts.
        proof.records = measured->records;
        // Both proofs use the settle window the axis had before the run, so their figures can be
        // compared.
        proof.figures = AnalyseStep(measured->records, c.report.before.uiSettleCountWindow,
                                    measured->end, measured->commandedTarget);
        return MoveAndWatch(c, back).has_value();
    };
    if (!prove(c.report.oldMove)) {
        return c.report;
    }
    // Only this axis changes in the copy; the others are written with the values read at the
    // start.
    config::AxisTuningSet proposedSet = c.tuning;
    proposedSet.at(c.axis) = p;
    // Set before the write, so that Abort writes the old set back even when this write reports
    // failure.
    c.gainsChanged = true;
    if (!port_.WriteTuningSet(proposedSet)) {
        Abort(c, QStringLiteral("the new gains could not be written"));
        return c.report;
    }
    c.report.oldGainsInForce = false;
    if (!prove(c.report.newMove)) {
        return c.report;
    }
    Phase(TunePhase::Done);
    // A proof without figures cannot be judged and counts as not better, so the old gains go back.
    const Verdict verdict = c.report.oldMove.figures && c.report.newMove.figures
                                ? JudgeProof(*c.report.oldMove.figures, *c.report.newMove.figures,
                                             double{c.define.fAmplifierCurrentLimit})
                                : Verdict{false, QStringLiteral("a proof move gave no figures")};
    c.report.outcome = verdict.better ? TuneOutcome::Better : TuneOutcome::NotBetter;
    c.report.reason = verdict.reason;
    // The run ends here with oldGainsInForce still false; going back is then up to the caller, who
    // finds the old values in report.before.
    if (verdict.better && request.keep) {
        c.report.newGainsKept = true;
        return c.report;
    }
    // Reached when the new gains are no better or were not to be kept. If this write fails, the
    // outcome stays as judged, but oldGainsInForce remains false and the reason says so.
    if (port_.WriteTuningSet(c.tuning)) {
        c.report.oldGainsInForce = true;
        c.gainsChanged = false;
    } else {
        c.report.reason += QStringLiteral("; the old gains could not be written back");
    }
    return c.report;
}

} // namespace velmora::machine::autotune
