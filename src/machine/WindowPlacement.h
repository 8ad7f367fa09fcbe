#pragma once

#include <QMargins>
#include <QRect>

namespace velmora::machine {

// Where a window goes so that all of it, title bar and frame included, lies on the screen it
// opens on: a geometry remembered from a larger screen, or a first-run size taller than a small
// one, is shrunk to the available area and moved inside it, keeping as much of its place and size
// as fits. wanted is the inside of the window, frame what the window system adds around it;
// an empty available area (no screen known) changes nothing.
QRect FitWindowToScreen(const QRect& wanted, const QRect& available, const QMargins& frame = {});

// The first run's window, before any geometry is remembered: nine tenths of the available area
// in each direction, centred on it, so the plots get the room of a large screen and a small
// one still shows the frame. An empty available area gives an empty rectangle (keep the
// window's own size).
QRect FirstRunGeometry(const QRect& available);

} // namespace velmora::machine
