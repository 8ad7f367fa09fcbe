#pragma once

// The Testing view's sensors as velmora-cli's status, watch and temps print them: the four
// thermometers, the PI-200 probe interface and the last trigger. They come from the Testing
// view's presenter, fed with the status record, the thermometer reply and the synchronization
// settings (whose input selections name the routed trigger sources), as the view is fed.

#include "cli/ModelLink.h"
#include "link/MachineStatus.h"

#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>

namespace velmora::cli {

struct Sensors {
    std::array<QString, 4> temperatures; // degrees Celsius, three decimals
    bool probeConnected = false;
    std::array<bool, 6> probeBits{}; // PDAMP, PPOFF, STOP, SYNC, HALT, ERROR
    QString triggerSource;           // "None", or the sources each followed by a blank
    QString triggerPosition;         // "(x, y, z)" in linear encoder counts
    QString triggerTime;             // "(seconds, nanoseconds)" of the controller's clock
};

// Reads the thermometers and the synchronization settings through ml for one status record;
// none when a read failed.
std::optional<Sensors> ReadSensors(ModelLink& ml, const link::MachineStatus& status);

// "Thermometers:   24.000, 24.500, 25.000, 26.000 C", "Probe interface: connected, ..." and
// "Last trigger:   ..." lines, for status.
QString SensorText(const Sensors& sensors);
// The thermometers, probe bits and last trigger source in one part of a line, for watch.
QString SensorLine(const Sensors& sensors);
// temperatures (numbers), probeConnected, probeBits (an object of six booleans) and lastTrigger
// (source, position, time as the texts above).
QJsonObject SensorJson(const Sensors& sensors);

} // namespace velmora::cli
