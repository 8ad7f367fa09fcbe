#pragma once

// The data and rules of the Motion Control Settings dialog, apart from its grid's cells: the
// axis whose baseline the Default Value column shows, the three swap-direction check boxes of
// each axis, the modified flag and what engineering access enables. The dialog keeps its own
// copies; nothing here touches the parameter store (see MotionSettingsTransfer.h).

#include "machine/motiongrid/MotionSettings.h"

#include <QString>
#include <array>
#include <optional>

namespace velmora::machine {

// Check boxes per axis (0 = X): Swap Linear, Swap Rotary, Swap Motor Direction.
using SwapBoxes = std::array<std::array<bool, 3>, 3>;

inline constexpr int kMotionAxisColumn = 5; // the grid column of X's values; Y and Z follow

class MotionSettingsForm {
public:
    MotionSettingsForm(int axis, const MotionSettings& baseline, const MotionSettings& current,
                       bool accessGranted);

    static QString Caption(); // "Motion Control Settings for XYZ axes"

    const MotionSettings& Baseline() const { return baseline_; }
    const MotionSettings& Current() const { return current_; }
    bool Modified() const { return modified_; }

    // The axis whose baseline column 4 shows.
    int BaselineAxis() const { return axis_; }
    // The left button released over the dialog with selectedColumn the grid column of the
    // selected cell (none without a selection): a value column of an axis makes that axis the
    // baseline axis. True when the baseline column must be shown again.
    bool OnMouseReleased(std::optional<int> selectedColumn);

    // An edit ended: every value cell was read back into readBack, a copy of Current() (so
    // what no cell shows is kept).
    void OnCellsRead(const MotionSettings& readBack);

    // The check boxes as the current define records hold them (non-zero is checked).
    SwapBoxes CheckBoxes() const;
    // OK: each box is stored as 0 or 1; a box that differs from before marks the form modified.
    void SaveCheckBoxes(const SwapBoxes& boxes);

    // The grid and the nine check boxes are enabled only with engineering access.
    bool ControlsEnabled() const { return accessGranted_; }
    void OnAccessGranted() { accessGranted_ = true; }

private:
    int axis_;
    MotionSettings baseline_;
    MotionSettings current_;
    bool modified_ = false;
    bool accessGranted_;
};

// The dialog scrolls over its enlarged grid; range is the scroll range in pixels.
struct ScrollSteps {
    int line;
    int page;
};
ScrollSteps DialogScrollSteps(int range); // line max(5, range/20), page max(5, range/10)

} // namespace velmora::machine
