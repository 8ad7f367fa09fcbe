/*
 * Keeps the state of one auto-tune dialog as a stage and a screen, which change only through the
 * calls below. Prepare reads typed text into a request and changes nothing. Started, OnPhase,
 * CancelRequested and Finished follow one run, and Accepted or Reverted settles the choice it may
 * leave. Started and Finished act in any stage; the other calls are ignored when the stage does
 * not fit. Nothing here reaches the controller: the caller runs the tuner and writes the gains.
 * After a change of stage Enable must run, since it derives the button states.
 */
#include "machine/autotune/AutoTunePresenter.h"

#include "machine/autotune/TuneReportText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velmora::machine::autotune {
namespace {

constexpr double kDefaultCurrentPercent = 70.0;
constexpr double kLeastCurrentPercent = 10.0;
constexpr double kMostCurrentPercent = 100.0;

QChar Letter(int axis) {
    return QChar(u'X' + axis);
}

QString Millimetres(double value) {
    return QString::number(value, 'f', 3);
}

// A number typed into a field; empty when the field may be left empty and was.
std::optional<double> Number(const QString& text, bool& ok) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        // A blank field is no error: ok is true and there is no value, so the caller decides
        // whether the field may stay blank.
        ok = true;
        return std::nullopt;
    }
    const double value = trimmed.toDouble(&ok);
    ok = ok && std::isfinite(value);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QString PhaseText(TunePhase phase) {
    switch (phase) {
    case TunePhase::Checking:
        return QStringLiteral("Checking the axis...");
    case TunePhase::Exciting:
        return QStringLiteral("Exciting the axis...");
    case TunePhase::Fitting:
        return QStringLiteral("Fitting the mechanics...");
    case TunePhase::Designing:
        return QStringLiteral("Designing the gains...");
    case TunePhase::Proving:
        return QStringLiteral("Proving the gains on the test move...");
    case TunePhase::Done:
        break;
    }
    return QStringLiteral("Done.");
}

AutoTunePresenter::AutoTunePresenter(int axis, const QString& allowedWhy)
    : axis_(axis), allowedWhy_(allowedWhy) {
    screen_.title = QStringLiteral("Auto-Tune %1-Axis").arg(Letter(axis));
    Enable();
}

AutoTuneForm AutoTunePresenter::DefaultForm(const QString& position1, const QString& position2) {
    AutoTuneForm form;
    form.position1 = position1;
    form.position2 = position2;
    form.currentPercent = QString::number(kDefaultCurrentPercent);
    return form;
}

PreparedRun AutoTunePresenter::Prepare(const AutoTuneForm& form) const {
    PreparedRun run;
    // The same condition greys Start; testing it again means that a call made despite the greyed
    // button still yields no request.
    if (!allowedWhy_.isEmpty()) {
        run.error = allowedWhy_;
        return run;
    }
    bool ok1 = false;
    bool ok2 = false;
    const std::optional<double> p1 = Number(form.position1, ok1);
    const std::optional<double> p2 = Number(form.position2, ok2);
    // Both positions are required, so a blank one, which Number lets through without a value,
    // stops here.
    if (!ok1 || !p1) {
        run.error = QStringLiteral("Position 1 must be a number of mm.");
        return run;
    }
    if (!ok2 || !p2) {
        run.error = QStringLiteral("Position 2 must be a number of mm.");
        return run;
    }
    bool okSpeed = false;
    bool okAcc = false;
    bool okCurrent = false;
    const std::optional<double> speed = Number(form.speedCap, okSpeed);
    const std::optional<double> acc = Number(form.accelerationCap, okAcc);
    const std::optional<double> current = Number(form.currentPercent, okCurrent);
    // A blank cap passes, but a typed 0 does not, because 0 in the request means that no cap was
    // given.
    if (!okSpeed || (speed && !(*speed > 0.0))) {
        run.error = QStringLiteral("The speed cap must be a positive number of mm/s, or empty.");
        return run;
    }
    if (!okAcc || (acc && !(*acc > 0.0))) {
        run.error = QStringLiteral(
            "The acceleration cap must be a positive number of mm/s\u00b2, or empty.");
        return run;
    }
    if (!okCurrent || !current || *current < kLeastCurrentPercent ||
        *current > kMostCurrentPercent) {
        run.error = QStringLiteral("The current cap must be %1 to %2 % of the amplifier's limit.")
                        .arg(kLeastCurrentPercent)
                        .arg(kMostCurrentPercent);
        return run;
    }
    TuneRequest request;
    request.axis = axis_;
    // The positions may be typed in either order: 120 and 20 give a window from 20 to 120. Whether
    // it is long enough is left to the tuner.
    request.window = {std::min(*p1, *p2), std::max(*p1, *p2)};
    // For 0 the tuner takes half the axis's speed limit, and the full acceleration limit as its
    // starting point.
    request.speedCap = speed.value_or(0.0);
    request.accelerationCap = acc.value_or(0.0);
    request.currentShare = *current / 100.0;
    request.preset = form.preset;
    // Better gains stay in the controller after the run; otherwise Accept and Revert would have
    // nothing to choose between.
    request.keep = true;
    run.confirm =
        QStringLiteral("Auto-Tune will move the %1 axis between %2 and %3 mm, measure it, write "
                       "the proposed gains to the controller's working copy and prove them with "
                       "test moves (preset %4). Keep clear of the machine.\n\nStart?")
            .arg(Letter(axis_))
            .arg(Millimetres(request.window.low), Millimetres(request.window.high),
                 PresetName(request.preset));
    run.request = request;
    return run;
}

void AutoTunePresenter::Started() {
    // Dropped before Enable runs, so Save is greyed until this run has a report of its own.
    report_.reset();
    screen_.stage = AutoTuneStage::Running;
    screen_.progress = PhaseText(TunePhase::Checking);
    screen_.result.clear();
    screen_.oldFigures = StepFigureTexts(std::nullopt);
    screen_.newFigures = StepFigureTexts(std::nullopt);
    Enable();
}

void AutoTunePresenter::OnPhase(TunePhase phase) {
    // A phase that arrives after Cancel must not overwrite the stopping text.
    if (screen_.stage == AutoTuneStage::Running) {
        screen_.progress = PhaseText(phase);
    }
}

void AutoTunePresenter::CancelRequested() {
    if (screen_.stage != AutoTuneStage::Running) {
        return;
    }
    // Only the screen changes here; stopping the tuner is up to the caller, and this stage lasts
    // until Finished.
    screen_.stage = AutoTuneStage::Stopping;
    screen_.progress = QStringLiteral("Stopping the axis and restoring the gains...");
    Enable();
}

void AutoTunePresenter::Finished(TuneReport report) {
    // The stage is not tested: a Cancel that comes too late can still end with the new gains kept,
    // and the choice must then be offered. The report is stored before Enable, which allows Save
    // by its presence.
    const TuneReport& r = report_.emplace(std::move(report));
    screen_.oldFigures = StepFigureTexts(r.oldMove.figures);
    screen_.newFigures = StepFigureTexts(r.newMove.figures);
    screen_.progress = QStringLiteral("Auto-Tune: %1.").arg(OutcomeName(r.outcome));
    QString result = r.reason;
    if (r.newGainsKept) {
        screen_.stage = AutoTuneStage::Choosing;
        result += QStringLiteral("\nThe new gains are in force: Accept keeps them (Store in "
                                 "Controller... stores them), Revert writes back the old ones.");
    } else {
        screen_.stage = AutoTuneStage::Finished;
        result += r.oldGainsInForce
                      ? QStringLiteral("\nThe axis has its old gains.")
                      : QStringLiteral("\nThe old gains could not be written back: check the "
                                       "gains in the Tuning view before moving the axis.");
    }
    screen_.result = result.trimmed();
    Enable();
}

void AutoTunePresenter::Accepted() {
    if (screen_.stage != AutoTuneStage::Choosing) {
        return;
    }
    screen_.stage = AutoTuneStage::Finished;
    screen_.result = QStringLiteral("The new gains were accepted; they are in the controller's "
                                    "working copy until stored.");
    Enable();
}

void AutoTunePresenter::Reverted(bool written) {
    if (screen_.stage != AutoTuneStage::Choosing) {
        return;
    }
    // Only a successful write ends the choice. After a failed one the stage stays Choosing, so
    // Revert remains available and closing still requires it.
    if (written) {
        screen_.stage = AutoTuneStage::Finished;
        screen_.result = QStringLiteral("The old gains were written back.");
        // report_ holds a value whenever the stage is Choosing, since Finished sets it first. Its
        // flags follow the write, so a report saved later tells which gains the axis has.
        report_->newGainsKept = false;
        report_->oldGainsInForce = true;
    } else {
        screen_.result = QStringLiteral("Writing the old gains back failed: the new gains are "
                                        "still in force. Try Revert again.");
    }
    Enable();
}

std::optional<config::AxisTuningParams> AutoTunePresenter::RevertGains() const {
    if (screen_.stage != AutoTuneStage::Choosing || !report_) {
        return std::nullopt;
    }
    return report_->before;
}

void AutoTunePresenter::Enable() {
    const AutoTuneStage stage = screen_.stage;
    // Finished counts as editing, so another run can be started from the same dialog.
    const bool editing = stage == AutoTuneStage::Editing || stage == AutoTuneStage::Finished;
    screen_.formEnabled = editing;
    screen_.startEnabled = editing && allowedWhy_.isEmpty();
    screen_.startWhy = allowedWhy_;
    screen_.cancelEnabled = stage == AutoTuneStage::Running;
    screen_.acceptEnabled = stage == AutoTuneStage::Choosing;
    screen_.revertEnabled = stage == AutoTuneStage::Choosing;
    screen_.saveEnabled = report_.has_value();
    // Closing is allowed while the choice is open; RevertOnClose then tells the caller to write
    // the old gains back.
    screen_.closeEnabled = stage != AutoTuneStage::Running && stage != AutoTuneStage::Stopping;
}

} // namespace velmora::machine::autotune
