/*
 * Lists the description of each camera Qt reports at the time of the call.
 */
#include "app/VideoInputs.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace velmora::app {

QStringList VideoInputNames() {
    QStringList names;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs()) {
        names.append(camera.description());
    }
    return names;
}

} // namespace velmora::app
