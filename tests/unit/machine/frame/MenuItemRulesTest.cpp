/*
 * Checks the rules that turn link, unlock and view availability into a menu item's enabled flag
 * and the reason given for greying it out. The two belong together: a usable item has an empty
 * reason, a greyed one names what is lacking.
 */
#include "machine/frame/MenuItemRules.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

TEST(MenuItemRulesTest, AGreyedItemSaysWhyAndAUsableOneSaysNothing) {
    struct Case {
        const char* name;
        MenuItemState state;
        bool enabled;
        const char* why;
    };
    // An unlocked engineering item without a link blames the link, since the unlock it could
    // otherwise ask for is already there.
    const Case cases[] = {
        {"controller item, link up", ControllerItem(true), true, ""},
        {"controller item, no link", ControllerItem(false), false, "No controller is connected"},
        {"engineering item, unlocked", EngineeringItem(true, true), true, ""},
        {"engineering item, locked", EngineeringItem(true, false), false,
         "Needs the engineering unlock (Ctrl+Alt+P)"},
        {"engineering item, unlocked without link", EngineeringItem(false, true), false,
         "No controller is connected"},
        {"unbuilt window", UnavailableItem(), false, "Not available in this version of Velmora"},
        {"view present", ViewItem(true), true, ""},
        {"view absent", ViewItem(false), false, "Not available in this version of Velmora"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.state.enabled, c.enabled) << c.name;
        EXPECT_EQ(c.state.why, QString::fromUtf8(c.why)) << c.name;
    }
}

} // namespace
} // namespace velmora::machine
