#pragma once

// The machine status as velmora-cli prints it: a readable block, one compact line (for watch)
// or a JSON object with the record's field names.

#include "link/MachineStatus.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <cstdint>

namespace velmora::cli {

// Linear encoder resolutions (counts per mm) of X, Y, Z; 0 where unknown.
using Resolutions = std::array<std::uint32_t, 3>;

QString MachineStateName(std::uint8_t state);
QString EStopName(std::uint8_t state);
QString StatusText(const link::MachineStatus& status, const Resolutions& resolutions);
QString StatusLine(const link::MachineStatus& status, const Resolutions& resolutions);
QJsonObject StatusJson(const link::MachineStatus& status, const Resolutions& resolutions);

} // namespace velmora::cli
