/*
 * Holds the dialog's edited copy of the settings beside a baseline that it does not change. Cell
 * edits replace the whole copy, check boxes change single flags in it, and both set the one
 * modified flag, which ApplyMotionSettings tests and nothing here clears.
 */
#include "machine/motiongrid/MotionSettingsForm.h"

#include <algorithm>

namespace velmora::machine {
namespace {

using Flag = std::uint8_t config::AxisDefineParams::*;
// The order is the second index of SwapBoxes, so reading and saving the boxes both depend on it.
constexpr std::array<Flag, 3> kSwapFlags = {&config::AxisDefineParams::bSwapLinearDirection,
                                            &config::AxisDefineParams::bSwapRotaryDirection,
                                            &config::AxisDefineParams::bSwapMotorDirection};

} // namespace

MotionSettingsForm::MotionSettingsForm(int axis, const MotionSettings& baseline,
                                       const MotionSettings& current, bool accessGranted)
    : axis_(std::clamp(axis, 0, 2)), baseline_(baseline), current_(current),
      accessGranted_(accessGranted) {}

QString MotionSettingsForm::Caption() {
    return QStringLiteral("Motion Control Settings for XYZ axes");
}

bool MotionSettingsForm::OnMouseReleased(std::optional<int> selectedColumn) {
    // Columns 5, 6 and 7 become axes 0, 1 and 2; other columns leave the axis alone.
    if (!selectedColumn || *selectedColumn < kMotionAxisColumn ||
        *selectedColumn > kMotionAxisColumn + 2) {
        return false;
    }
    axis_ = *selectedColumn - kMotionAxisColumn;
    return true;
}

void MotionSettingsForm::OnCellsRead(const MotionSettings& readBack) {
    current_ = readBack;
    // Set without comparing, so an edit that ends with the same values still counts.
    modified_ = true;
}

SwapBoxes MotionSettingsForm::CheckBoxes() const {
    SwapBoxes boxes{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t flag = 0; flag < 3; ++flag) {
            boxes[axis][flag] = current_.define[axis].*kSwapFlags[flag] != 0;
        }
    }
    return boxes;
}

void MotionSettingsForm::SaveCheckBoxes(const SwapBoxes& boxes) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t flag = 0; flag < 3; ++flag) {
            std::uint8_t& stored = current_.define[axis].*kSwapFlags[flag];
            const std::uint8_t value = boxes[axis][flag] ? 1 : 0;
            // The raw byte is compared: a stored 2 under a checked box becomes 1 and counts as a
            // change.
            if (stored != value) {
                stored = value;
                modified_ = true;
            }
        }
    }
}

ScrollSteps DialogScrollSteps(int range) {
    // A range of 200 gives steps of 10 and 20; a range of 40 gives 5 and 5.
    return {std::max(5, range / 20), std::max(5, range / 10)};
}

} // namespace velmora::machine
