/*
 * Renders one finished report in two forms from the same data. The text rounds values for reading
 * and drops lines for stages the run did not reach; the JSON keeps the numbers unrounded and marks
 * a missing figure as null. Small helpers format the gains, margins and move figures, so the old
 * and new sides of a report come out alike. Nothing is computed here beyond ratios and percentages
 * for display.
 */
#include "machine/autotune/TuneReportText.h"

#include "machine/stepresponse/StepFiguresText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace velmora::machine::autotune {
namespace {
// The clamp keeps the index inside the three letters: -1 reads as X and 7 as Z.
QChar AxisLetter(int axis) {
    return QLatin1Char("XYZ"[std::clamp(axis, 0, 2)]);
}

// Fixed notation with a set number of decimals, so that small gains do not switch to an exponent.
QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString GainsLine(const config::AxisTuningParams& t) {
    // The six strings are filled in together by one arg call; the filter frequency is a whole
    // number and takes the remaining place %7.
    return QStringLiteral("Kvp %1  Kvi %2  Kpp %3  Kpi %4  Kvff %5  Kaff %6  Vel Low Pass %7 Hz")
        .arg(Number(t.fVelKp, 3), Number(t.fVelKi, 3), Number(t.fPosKp, 3), Number(t.fPosKi, 3),
             Number(t.fKvff, 3), Number(t.fKaff, 3))
        .arg(t.uiLPFFreq);
}

QString MarginsLine(const Margins& m) {
    // A missing gain margin is good news and is spelled out as unlimited, whereas a missing phase
    // margin or crossover means that the gain never crossed 1 and shows a dash.
    return QStringLiteral("phase margin %1, gain margin %2, closed-loop peak %3 dB, crossover %4")
        .arg(m.phaseMarginDeg ? Number(*m.phaseMarginDeg, 1) + QStringLiteral(" deg")
                              : QStringLiteral("-"),
             m.gainMarginDb ? Number(*m.gainMarginDb, 1) + QStringLiteral(" dB")
                            : QStringLiteral("unlimited"),
             Number(m.closedLoopPeakDb, 2),
             m.crossoverHz ? Number(*m.crossoverHz, 1) + QStringLiteral(" Hz")
                           : QStringLiteral("-"));
}

QJsonObject GainsJson(const config::AxisTuningParams& t) {
    // The braces accept only a conversion that cannot lose value, which float to double satisfies.
    // The integer frequency needs the explicit cast, since braces would reject it.
    return {{QStringLiteral("fVelKp"), double{t.fVelKp}},
            {QStringLiteral("fVelKi"), double{t.fVelKi}},
            {QStringLiteral("fPosKp"), double{t.fPosKp}},
            {QStringLiteral("fPosKi"), double{t.fPosKi}},
            {QStringLiteral("fKvff"), double{t.fKvff}},
            {QStringLiteral("fKaff"), double{t.fKaff}},
            {QStringLiteral("uiLPFFreq"), static_cast<double>(t.uiLPFFreq)}};
}

// A default QJsonValue is null, so the key stays in the object and a reader can tell a value that
// was not found from a zero.
QJsonValue Optional(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

QJsonObject MarginsJson(const Margins& m) {
    return {{QStringLiteral("phaseMarginDeg"), Optional(m.phaseMarginDeg)},
            {QStringLiteral("gainMarginDb"), Optional(m.gainMarginDb)},
            {QStringLiteral("closedLoopPeakDb"), m.closedLoopPeakDb},
            {QStringLiteral("crossoverHz"), Optional(m.crossoverHz)}};
}

QJsonValue FiguresJson(const ProofMove& move) {
    // A move without figures becomes null as a whole instead of an object full of empty entries.
    if (!move.figures) {
        return {};
    }
    const StepFigures& f = *move.figures;
    return QJsonObject{{QStringLiteral("settlingTimeS"), Optional(f.settlingTime)},
                       {QStringLiteral("overshootPercent"), Optional(f.overshootPercent)},
                       {QStringLiteral("ringingHz"),
                        f.ringing ? QJsonValue(f.ringing->frequencyHz) : QJsonValue()},
                       {QStringLiteral("peakFollowingErrorCounts"), f.peakFollowingError},
                       {QStringLiteral("rmsFollowingErrorCounts"), f.rmsFollowingError},
                       {QStringLiteral("peakCurrentA"), f.peakCurrent},
                       {QStringLiteral("interrupted"), f.interrupted}};
}
} // namespace

QString OutcomeName(TuneOutcome outcome) {
    switch (outcome) {
    case TuneOutcome::Better:
        return QStringLiteral("better");
    case TuneOutcome::NotBetter:
        return QStringLiteral("not better");
    case TuneOutcome::Aborted:
        return QStringLiteral("aborted");
    case TuneOutcome::Refused:
        return QStringLiteral("refused");
    // Failed leaves the switch to reach the final return, which also catches a value outside the
    // enumeration. Without a default label, the compiler can warn when a new outcome has no case.
    case TuneOutcome::Failed:
        break;
    }
    return QStringLiteral("failed");
}

QString TuneReportText(const TuneReport& report, int axis) {
    // The outcome and the reason go in with a single arg call, so a percent sign followed by a
    // digit inside the reason is not taken for a place to fill.
    QString text = QStringLiteral("Auto-tune %1: %2 (%3)\n")
                       .arg(AxisLetter(axis))
                       .arg(OutcomeName(report.outcome), report.reason);
    if (report.fit) {
        const PlantModel& m = report.fit->model;
        // The mass is shown relative to the rated one by the inverse ratio of the accelerations:
        // half the rated acceleration per amp reads as 2.00. The explained shares are stored as
        // fractions, so 0.985 prints as 98.5 %. A percent sign followed by a space is left as it
        // stands by arg.
        text += QStringLiteral("Model: %1 mm/s^2 per A (mass %2 of the rated), motor share %3, "
                               "drive swing %4 Hz (damping %5), Coulomb %6 mm/s^2, viscous %7 "
                               "1/s; fit explains %8 % and %9 %\n")
                    .arg(Number(m.accelPerAmp, 1), Number(kRatedAccelPerAmp / m.accelPerAmp, 2),
                         Number(m.motorShare, 2), Number(m.swingHz, 2), Number(m.swingDamping, 3),
                         Number(m.coulomb, 1), Number(m.viscous, 2),
                         Number(100.0 * report.fit->massExplained, 1),
                         Number(100.0 * report.fit->driveExplained, 1));
    }
    // Printed for every outcome; the padding lines the gains up with those of the proposal below.
    text += QStringLiteral("Old gains:      %1\n").arg(GainsLine(report.before));
    // The design gates the proposed gains as well as the margins, so without one a reader is not
    // shown gains that were never worked out.
    if (report.design) {
        text += QStringLiteral("Proposed gains: %1\n").arg(GainsLine(report.proposed));
        text += QStringLiteral("Velocity loop:  %1\n").arg(MarginsLine(report.design->velocity));
        text += QStringLiteral("Position loop:  %1\n").arg(MarginsLine(report.design->position));
    }
    // Each move is tested on its own, so a run that ended after the old gains' move still reports
    // that one.
    if (report.oldMove.figures) {
        text +=
            QStringLiteral("Old gains' move: %1\n").arg(StepFiguresLine(*report.oldMove.figures));
    }
    if (report.newMove.figures) {
        text +=
            QStringLiteral("New gains' move: %1\n").arg(StepFiguresLine(*report.newMove.figures));
    }
    text +=
        QStringLiteral("%1 moves, %2 s of machine time; %3\n")
            .arg(report.moves)
            .arg(Number(report.machineSeconds, 1),
                 report.newGainsKept      ? QStringLiteral("the new gains are in force")
                 : report.oldGainsInForce ? QStringLiteral("the old gains are in force")
                                          : QStringLiteral("the old gains may not be in force"));
    return text;
}

// The keys set here are present for every outcome, with null for a move that has no figures. The
// model, the proposed gains and the loop margins are added only when they exist, so a reader must
// test for those keys.
QByteArray TuneReportJson(const TuneReport& report, int axis) {
    QJsonObject o{{QStringLiteral("axis"), QString(AxisLetter(axis))},
                  {QStringLiteral("outcome"), OutcomeName(report.outcome)},
                  {QStringLiteral("reason"), report.reason},
                  {QStringLiteral("oldGains"), GainsJson(report.before)},
                  {QStringLiteral("newGainsKept"), report.newGainsKept},
                  {QStringLiteral("oldGainsInForce"), report.oldGainsInForce},
                  {QStringLiteral("moves"), report.moves},
                  {QStringLiteral("machineSeconds"), report.machineSeconds},
                  {QStringLiteral("oldMove"), FiguresJson(report.oldMove)},
                  {QStringLiteral("newMove"), FiguresJson(report.newMove)}};
    if (report.fit) {
        const PlantModel& m = report.fit->model;
        o.insert(QStringLiteral("model"),
                 QJsonObject{{QStringLiteral("accelPerAmp"), m.accelPerAmp},
                             {QStringLiteral("motorShare"), m.motorShare},
                             {QStringLiteral("swingHz"), m.swingHz},
                             {QStringLiteral("swingDamping"), m.swingDamping},
                             {QStringLiteral("coulomb"), m.coulomb},
                             {QStringLiteral("viscous"), m.viscous},
                             {QStringLiteral("massExplained"), report.fit->massExplained},
                             {QStringLiteral("driveExplained"), report.fit->driveExplained}});
    }
    if (report.design) {
        o.insert(QStringLiteral("proposedGains"), GainsJson(report.proposed));
        o.insert(QStringLiteral("velocityLoop"), MarginsJson(report.design->velocity));
        o.insert(QStringLiteral("positionLoop"), MarginsJson(report.design->position));
    }
    // Indented so that a saved report can also be read and compared by eye.
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

} // namespace velmora::machine::autotune
