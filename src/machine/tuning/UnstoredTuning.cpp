/*
 * Remembers, for three axes, the parameters last applied to the controller but not stored there,
 * and builds the texts that warn about them. Applied fills an axis's record; Stored drops every
 * record as safe, while Reloaded and Reconnected pass through Lose, which drops records as lost
 * and composes a notice. Mark, Any and QuestionBefore derive their answers from these records each
 * time, so no separate summary can fall out of step. The notice is held until TakeNotice fetches
 * it.
 */
#include "machine/tuning/UnstoredTuning.h"

#include <QStringList>
#include <algorithm>
#include <utility>

namespace velmora::machine {

namespace {

// "X", "X and Z", "X, Y and Z".
QString AxisList(const std::array<bool, 3>& which) {
    QStringList names;
    for (std::size_t axis = 0; axis < which.size(); ++axis) {
        if (which[axis]) {
            names << QString(QLatin1Char(static_cast<char>('X' + axis)));
        }
    }
    // With no name the join gives an empty text and with one the bare letter, so takeLast below
    // always has an element to take.
    if (names.size() < 2) {
        return names.join(QString());
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// Expects at least one flag set: none would give " axes" with no letter. The callers check this
// before they build a text.
QString AxesWord(const std::array<bool, 3>& which) {
    const auto count = std::count(which.begin(), which.end(), true);
    return count == 1 ? QStringLiteral("%1 axis").arg(AxisList(which))
                      : QStringLiteral("%1 axes").arg(AxisList(which));
}

} // namespace

void UnstoredTuning::Applied(int axis, const config::AxisTuningParams& tuning,
                             const config::AxisDefineParams& define) {
    const auto a = static_cast<std::size_t>(axis);
    // The bounds-checked at() comes first, so an axis outside 0..2 throws before any state
    // changes; a negative one turns into a huge index.
    applied_.at(a) = AppliedAxis{tuning, define};
    lost_.at(a) = false;
    // A new Apply makes changes the user has not yet decided on, so leaving the view asks again.
    leftUnstored_ = false;
}

void UnstoredTuning::Stored() {
    applied_ = {};
    lost_ = {};
    leftUnstored_ = false;
}

// Flags all three axes, since Lose skips those without an applied record.
void UnstoredTuning::Reloaded() {
    std::array<bool, 3> all{};
    all.fill(true);
    Lose(all, QStringLiteral("the controller reloaded its stored configuration"));
}

void UnstoredTuning::Reconnected(const config::AxisTuningSet& tuning,
                                 const config::AxisDefineSet& define) {
    std::array<bool, 3> changed{};
    for (std::size_t axis = 0; axis < applied_.size(); ++axis) {
        // Both records must match for an axis to stay marked. The test for a record comes first,
        // so an axis without one gives false and its empty optional is never read.
        changed[axis] = applied_[axis] && !(applied_[axis]->tuning == tuning[axis] &&
                                            applied_[axis]->define == define[axis]);
    }
    Lose(changed, QStringLiteral("the controller restarted"));
}

void UnstoredTuning::Lose(const std::array<bool, 3>& which, const QString& why) {
    // Holds only the axes lost in this call, for the notice; the member lost_ also keeps earlier
    // losses until a new Apply or Stored.
    std::array<bool, 3> lost{};
    for (std::size_t axis = 0; axis < applied_.size(); ++axis) {
        if (which[axis] && applied_[axis]) {
            applied_[axis].reset();
            lost_[axis] = true;
            lost[axis] = true;
        }
    }
    // When nothing was lost, an earlier notice that has not been fetched stays as it is.
    if (std::find(lost.begin(), lost.end(), true) == lost.end()) {
        return;
    }
    notice_ = QStringLiteral("The parameters applied to the %1 were not stored and are gone: %2 "
                             "and runs on its stored ones.")
                  .arg(AxesWord(lost), why);
}

void UnstoredTuning::LeftUnstored() {
    leftUnstored_ = true;
}

bool UnstoredTuning::Unstored(int axis) const {
    return applied_.at(static_cast<std::size_t>(axis)).has_value();
}

bool UnstoredTuning::Any() const {
    return std::any_of(applied_.begin(), applied_.end(),
                       [](const auto& axis) { return axis.has_value(); });
}

QString UnstoredTuning::Mark(int axis) const {
    const auto selected = static_cast<std::size_t>(axis);
    std::array<bool, 3> others{};
    for (std::size_t a = 0; a < applied_.size(); ++a) {
        // The selected axis is left out here because its own state gets its own wording below.
        // With X selected and X and Z applied, the text ends in "(nor the Z axis)".
        others[a] = a != selected && applied_[a].has_value();
    }
    const bool anyOther = std::find(others.begin(), others.end(), true) != others.end();
    if (applied_.at(selected)) {
        return anyOther ? QStringLiteral("Not stored in the controller (nor the %1)")
                              .arg(AxesWord(others))
                        : QStringLiteral("Not stored in the controller");
    }
    // What became of the selected axis's own values comes before the other axes.
    if (lost_.at(selected)) {
        return QStringLiteral("Applied values gone (not stored): the controller runs on its "
                              "stored ones");
    }
    if (anyOther) {
        return QStringLiteral("The %1: not stored in the controller").arg(AxesWord(others));
    }
    return {};
}

QString UnstoredTuning::TakeNotice() {
    // Empties the member while returning its text, so a second call gives an empty string until
    // the next loss.
    return std::exchange(notice_, QString());
}

std::optional<StoreQuestion> UnstoredTuning::QuestionBefore(Leaving leaving, bool linkUp) const {
    // The earlier choice silences only leaving the view; quitting passes this test whenever an
    // axis has a record.
    if (!Any() || (leaving == Leaving::TuningView && leftUnstored_)) {
        return std::nullopt;
    }
    std::array<bool, 3> which{};
    for (std::size_t axis = 0; axis < applied_.size(); ++axis) {
        which[axis] = applied_[axis].has_value();
    }
    StoreQuestion question;
    question.text = QStringLiteral("The parameters applied to the %1 are not stored in the "
                                   "controller. It runs on them only until it restarts, then on "
                                   "its stored ones.\n\n")
                        .arg(AxesWord(which));
    question.discardButton = leaving == Leaving::Quit ? QStringLiteral("Quit Without Storing")
                                                      : QStringLiteral("Leave Without Storing");
    // Without a link storeButton keeps its default empty text, which tells the caller not to offer
    // storing.
    if (linkUp) {
        question.text += QStringLiteral("Store them in the controller now?");
        question.storeButton = QStringLiteral("Store in Controller...");
    } else {
        question.text += QStringLiteral("The controller is not connected: they cannot be stored "
                                        "now.");
    }
    return question;
}

} // namespace velmora::machine
