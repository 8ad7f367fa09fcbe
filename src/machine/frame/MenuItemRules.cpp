/*
 * Pairs each enabled flag with its tooltip, so a disabled item carries its reason and an enabled
 * one an empty text.
 */
#include "machine/frame/MenuItemRules.h"

namespace velmora::machine {

namespace {

const QString kNoController = QStringLiteral("No controller is connected");
const QString kNotInThisVersion = QStringLiteral("Not available in this version of Velmora");

} // namespace

MenuItemState ControllerItem(bool linkUp) {
    return linkUp ? MenuItemState{true, {}} : MenuItemState{false, kNoController};
}

MenuItemState EngineeringItem(bool linkUp, bool unlocked) {
    // The unlock is tested before the link: with both lacking, the tooltip names the unlock first.
    if (!unlocked) {
        return {false, QStringLiteral("Needs the engineering unlock (Ctrl+Alt+P)")};
    }
    return ControllerItem(linkUp);
}

MenuItemState UnavailableItem() {
    return {false, kNotInThisVersion};
}

MenuItemState ViewItem(bool available) {
    return available ? MenuItemState{true, {}} : MenuItemState{false, kNotInThisVersion};
}

} // namespace velmora::machine
