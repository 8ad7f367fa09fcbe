#pragma once

#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"

#include <QString>
#include <array>
#include <optional>

namespace velmora::machine {

// What the user is about to do while applied parameters are not stored.
enum class Leaving { Quit, TuningView };

// The question asked first, with the texts of its buttons. Without a controller to store in,
// storing is not offered (storeButton is empty).
struct StoreQuestion {
    QString text;
    QString storeButton;
    QString discardButton;
    QString cancelButton = QStringLiteral("Cancel");
};

// The axes whose parameters were applied to the controller (its working memory) since the
// controller last stored its configuration. The controller runs on applied values only until it
// restarts or reloads its configuration; this says so in the Tuning view and before the user
// quits or leaves the view. One instance lives for the whole run, across view switches.
class UnstoredTuning {
public:
    // Apply wrote the axis's parameters and the controller took them; the records are those
    // the controller holds now (as read back).
    void Applied(int axis, const config::AxisTuningParams& tuning,
                 const config::AxisDefineParams& define);
    // The controller stored its configuration: everything it runs on survives a restart.
    void Stored();
    // The controller reloaded its stored configuration: the applied values are gone.
    void Reloaded();
    // The link came up again; the axis sets are those the controller holds now. An axis whose
    // values are no longer the applied ones lost them (the controller restarted, or it is
    // another controller); an axis that still holds them stays marked (the link dropped, the
    // controller kept running).
    void Reconnected(const config::AxisTuningSet& tuning, const config::AxisDefineSet& define);
    // "Don't Store" when leaving the view: not asked again on leaving until the next Apply.
    // Quitting still asks.
    void LeftUnstored();

    bool Unstored(int axis) const;
    bool Any() const;
    // What the Tuning view shows for its selected axis; empty when there is nothing to say.
    QString Mark(int axis) const;
    // Taken once after Reloaded or Reconnected lost applied values: for the status bar.
    QString TakeNotice();
    // What to ask before leaving; none when nothing is unstored (or, leaving the view, the user
    // already chose not to store these changes).
    std::optional<StoreQuestion> QuestionBefore(Leaving leaving, bool linkUp) const;

private:
    struct AppliedAxis {
        config::AxisTuningParams tuning;
        config::AxisDefineParams define;
    };
    // Marked axes become lost; says which in the notice.
    void Lose(const std::array<bool, 3>& which, const QString& why);

    std::array<std::optional<AppliedAxis>, 3> applied_;
    std::array<bool, 3> lost_{};
    bool leftUnstored_ = false;
    QString notice_;
};

} // namespace velmora::machine
