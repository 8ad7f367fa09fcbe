/*
 * Works out window rectangles: one function shrinks and shifts a wanted rectangle into the
 * available area, the other centres a first window.
 */
#include "machine/WindowPlacement.h"

#include <algorithm>

namespace velmora::machine {

QRect FitWindowToScreen(const QRect& wanted, const QRect& available, const QMargins& frame) {
    if (available.isEmpty() || wanted.isEmpty()) {
        return wanted;
    }
    // The frame lies outside the window's own rectangle, so its margins are taken off the area
    // first.
    const QRect room = available.marginsRemoved(frame);
    if (room.isEmpty()) {
        return wanted;
    }
    const int width = std::min(wanted.width(), room.width());
    const int height = std::min(wanted.height(), room.height());
    // With room from 0 to 1920 and a width of 400, x = 1800 becomes 1520.
    const int x = std::clamp(wanted.x(), room.left(), room.left() + room.width() - width);
    const int y = std::clamp(wanted.y(), room.top(), room.top() + room.height() - height);
    return {x, y, width, height};
}

QRect FirstRunGeometry(const QRect& available) {
    if (available.isEmpty()) {
        return {};
    }
    constexpr int kTenths = 9;
    // Multiplied before dividing, since 9 / 10 is 0 in integers: 1920 gives 1728.
    const int width = available.width() * kTenths / 10;
    const int height = available.height() * kTenths / 10;
    return {available.x() + (available.width() - width) / 2,
            available.y() + (available.height() - height) / 2, width, height};
}

} // namespace velmora::machine
