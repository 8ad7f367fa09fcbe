#include "machine/WindowPlacement.h"

#include <gtest/gtest.h>

namespace velmora::machine {
namespace {

// A 1366x768 screen whose panel takes the top 32 rows, and a window frame of a 30-pixel title
// bar and 1-pixel borders.
TEST(WindowPlacementTest, TheWholeWindowLandsOnTheAvailableArea) {
    const QRect small(0, 32, 1366, 736);
    const QMargins frame(1, 30, 1, 1);
    struct Case {
        const char* name;
        QRect wanted;
        QRect available;
        QMargins frame;
        QRect fitted;
    };
    const Case cases[] = {
        {"fits already: unchanged", {100, 100, 800, 500}, small, frame, {100, 100, 800, 500}},
        {"first run 860x860: shorter, moved up under the panel",
         {50, 80, 860, 860},
         small,
         frame,
         {50, 62, 860, 705}},
        {"saved on a 1920x1200 screen: moved and shrunk",
         {1200, 700, 1180, 900},
         small,
         frame,
         {185, 62, 1180, 705}},
        {"wider and taller than the screen", {0, 0, 2000, 1500}, small, frame, {1, 62, 1364, 705}},
        {"above and left of the screen", {-300, -50, 640, 480}, small, frame, {1, 62, 640, 480}},
        {"on a second screen to the left",
         {-1500, 100, 800, 600},
         {-1920, 0, 1920, 1080},
         frame,
         {-1500, 100, 800, 600}},
        {"no frame known", {900, 400, 800, 600}, small, {}, {566, 168, 800, 600}},
        {"no screen known", {3000, 3000, 800, 600}, {}, frame, {3000, 3000, 800, 600}},
    };
    for (const Case& c : cases) {
        const QRect fitted = FitWindowToScreen(c.wanted, c.available, c.frame);
        EXPECT_EQ(fitted, c.fitted) << c.name;
        if (!c.available.isEmpty()) {
            EXPECT_TRUE(c.available.contains(fitted.marginsAdded(c.frame))) << c.name;
        }
    }
}

// The first run fills nine tenths of the screen, centred: a 1920x1080 screen gives the plots
// room, a small one still fits, nothing is larger than the screen.
TEST(WindowPlacementTest, TheFirstRunTakesMostOfTheScreen) {
    const struct {
        const char* name;
        QRect available;
        QRect first;
    } cases[] = {
        {"1920x1080 under a 32-row panel", {0, 32, 1920, 1048}, {96, 84, 1728, 943}},
        {"1366x768", {0, 0, 1366, 768}, {68, 38, 1229, 691}},
        {"a second screen left of the first", {-1920, 0, 1920, 1080}, {-1824, 54, 1728, 972}},
        {"no screen known", {}, {}},
    };
    for (const auto& c : cases) {
        const QRect first = FirstRunGeometry(c.available);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_TRUE(c.available.isEmpty() || c.available.contains(first)) << c.name;
    }
}

} // namespace
} // namespace velmora::machine
