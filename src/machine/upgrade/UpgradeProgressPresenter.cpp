#include "machine/upgrade/UpgradeProgressPresenter.h"

namespace velmora::machine {

using firmware::UpgradeState;

std::optional<UpgradeProgressPresenter::Step> UpgradeProgressPresenter::OnProgress(int percent,
                                                                                   int state) {
    const auto display = firmware::ProgressDisplayFor(percent, state);
    if (!display) {
        return std::nullopt;
    }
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

bool UpgradeProgressPresenter::WaitsForRestart() const {
    return state_ == static_cast<int>(UpgradeState::Restarting);
}

} // namespace velmora::machine
