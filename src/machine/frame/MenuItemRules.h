#pragma once

#include <QString>

namespace velmora::machine {

// Whether a menu item of the main window can be used now and, when it cannot, why (its tooltip).
struct MenuItemState {
    bool enabled = false;
    QString why; // empty while enabled
};

// Items that send to the controller: usable while the link is up.
MenuItemState ControllerItem(bool linkUp);
// Items of the engineering unlock (Load Configuration from PC, Save Configuration).
MenuItemState EngineeringItem(bool linkUp, bool unlocked);
// Items whose windows this version does not have yet.
MenuItemState UnavailableItem();
// View items: usable when the view exists in this version.
MenuItemState ViewItem(bool available);

} // namespace velmora::machine
