/*
 * Formats the figures of a step as one text per field, each stored at the index of its enum value.
 * StepFigureTexts first fills every slot with a dash and then overwrites those it has a figure
 * for, so a missing figure reads the same as no figures at all. StepFiguresLine puts the labels
 * before these same texts, which keeps the wording of the single line and of the separate fields
 * alike.
 */
#include "machine/stepresponse/StepFiguresText.h"

#include <QStringList>

namespace velmora::machine {
namespace {

const QString kNone = QStringLiteral("-");

// Takes seconds: 0.0123 with one decimal gives "12.3 ms".
QString Ms(double seconds, int decimals) {
    return QStringLiteral("%1 ms").arg(seconds * 1000.0, 0, 'f', decimals);
}

// The number brings its own minus, so only the plus is added; zero counts as positive.
QString Signed(double value, int decimals) {
    return (value >= 0.0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', decimals);
}

QString SettlingText(const StepFigures& f) {
    QString text = f.settlingTime ? Ms(*f.settlingTime, 0) : QStringLiteral("not settled");
    text += QStringLiteral(" within \u00B1%1 counts").arg(f.band);
    // The controller's time is added only when the two disagree: 40 ms by the band and 80 ms by
    // the flag are more than 25 ms apart, so both are shown.
    if (!f.SettlingAgrees()) {
        text += QStringLiteral(", controller ") +
                (f.controllerSettled ? Ms(*f.controllerSettled, 0) : QStringLiteral("not settled"));
    }
    return text;
}

} // namespace

QString StepFigureLabel(StepFigureField field) {
    switch (field) {
    case StepFigureField::MoveTime:
        return QStringLiteral("Move time");
    case StepFigureField::Settling:
        return QStringLiteral("Settling time");
    case StepFigureField::Overshoot:
        return QStringLiteral("Overshoot");
    case StepFigureField::Ringing:
        return QStringLiteral("Ringing");
    case StepFigureField::FollowingError:
        return QStringLiteral("Following error");
    case StepFigureField::PeakCurrent:
        return QStringLiteral("Peak current");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::array<QString, kStepFigureFields> StepFigureTexts(const std::optional<StepFigures>& figures) {
    std::array<QString, kStepFigureFields> texts;
    texts.fill(kNone);
    if (!figures) {
        return texts;
    }
    const StepFigures& f = *figures;
    const auto at = [&texts](StepFigureField field) -> QString& {
        return texts[static_cast<std::size_t>(field)];
    };
    // Set before the interrupted test, because AnalyseStep fills the errors and the current for an
    // unfinished move too.
    at(StepFigureField::FollowingError) = QStringLiteral("peak %1, RMS %2 counts")
                                              .arg(f.peakFollowingError)
                                              .arg(f.rmsFollowingError, 0, 'f', 1);
    at(StepFigureField::PeakCurrent) = QStringLiteral("%1 A").arg(f.peakCurrent, 0, 'f', 2);
    if (f.interrupted) {
        at(StepFigureField::MoveTime) = f.end == LegEnd::Fault
                                            ? QStringLiteral("did not finish (fault)")
                                            : QStringLiteral("did not finish");
        return texts;
    }
    if (f.moveTime) {
        at(StepFigureField::MoveTime) = Ms(*f.moveTime, 1);
    }
    at(StepFigureField::Settling) = SettlingText(f);
    // Ending 10 counts beyond the target of a 1000-count step reads "+1.00 % (+10 counts)".
    if (f.overshootCounts && f.overshootPercent) {
        at(StepFigureField::Overshoot) =
            QStringLiteral("%1 % (%2 counts)")
                .arg(Signed(*f.overshootPercent, 2), Signed(*f.overshootCounts, 0));
    }
    // Here "none" is a result, no ringing found in a finished move, unlike the dash of a figure
    // not measured.
    at(StepFigureField::Ringing) = f.ringing ? QStringLiteral("%1 Hz, decay %2 a cycle")
                                                   .arg(f.ringing->frequencyHz, 0, 'f', 1)
                                                   .arg(f.ringing->decayPerCycle, 0, 'f', 2)
                                             : QStringLiteral("none");
    return texts;
}

QString StepFiguresLine(const StepFigures& figures) {
    const std::array<QString, kStepFigureFields> texts = StepFigureTexts(figures);
    QStringList parts;
    // The index serves as the field as well, so labels match texts only while the enum values run
    // from 0 without gaps.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        parts << StepFigureLabel(static_cast<StepFigureField>(i)) + QLatin1Char(' ') + texts[i];
    }
    return parts.join(QStringLiteral("  "));
}

} // namespace velmora::machine
