#pragma once

#include <QStringList>

namespace velmora::app {

// The friendly names of the PC's video capture devices, as the light diagnostics match them
// against the camera table.
QStringList VideoInputNames();

} // namespace velmora::app
