/*
 * Turns each progress message into a Step for the dialog to carry out, and remembers the last
 * state so that a finish after a restart can be told from a finish without one. OnProgress is the
 * one place where that state and the permission to close change. OnRestartLimit sends its failure
 * through it too, with the component name that OnComponent stored.
 */
#include "machine/upgrade/UpgradeProgressPresenter.h"

namespace velmora::machine {

using firmware::UpgradeState;

std::optional<UpgradeProgressPresenter::Step>
UpgradeProgressPresenter::OnProgress(int percent, int state,
                                     const std::optional<firmware::UpgradeFailure>& failure) {
    const auto display = firmware::ProgressDisplayFor(percent, state, failure);
    if (!display) {
        return std::nullopt;
    }
    // Read before state_ is overwritten: Done after Restarting leaves resumeView false, Done after
    // any other state sets it.
    const int previous = state_;
    state_ = state;
    mayClose_ = display->okEnabled;
    Step step;
    step.display = *display;
    if (state == static_cast<int>(UpgradeState::Restarting)) {
        step.startRestartLimit = true;
        return step;
    }
    step.stopRestartLimit = true;
    if (state == static_cast<int>(UpgradeState::Done)) {
        step.resumeView = previous != static_cast<int>(UpgradeState::Restarting);
        step.readVersionsBack = true;
    }
    return step;
}

QString UpgradeProgressPresenter::OnComponent(const QString& text, const QString& name) {
    component_ = name;
    return firmware::SendingLine(text);
}

std::optional<UpgradeProgressPresenter::Step>
UpgradeProgressPresenter::OnRestartLimit(std::chrono::milliseconds limit) {
    // A limit that runs out after the state has moved on is ignored, so it cannot turn a finished
    // upgrade into a failed one.
    if (!WaitsForRestart()) {
        return std::nullopt;
    }
    // The restart follows a complete download: the bar stays full.
    return OnProgress(100, static_cast<int>(UpgradeState::Failed),
                      firmware::RestartNotSeenFailure(component_, limit));
}

bool UpgradeProgressPresenter::WaitsForRestart() const {
    return state_ == static_cast<int>(UpgradeState::Restarting);
}

} // namespace velmora::machine
