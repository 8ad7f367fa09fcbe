#pragma once

#include "link/DeviceChoice.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace velmora::app {

// What the command line asks for.
struct StartOptions {
    link::DeviceChoice device; // --device, or the simulator for --simulate; usb by default
    QString screenshotDir;     // non-empty: walk the main states offscreen and exit
};

// Parses the arguments after the program name; nothing with a message in error when they make
// no sense.
std::optional<StartOptions> parseStartOptions(const QStringList& arguments, QString* error);

// The application: builds the link on the chosen device, the parameter store and the frame,
// and runs until the frame closes (or the screenshot walk ends).
class CVelmoraApp {
public:
    explicit CVelmoraApp(StartOptions options);
    ~CVelmoraApp();
    CVelmoraApp(const CVelmoraApp&) = delete;
    CVelmoraApp& operator=(const CVelmoraApp&) = delete;

    int run();

private:
    struct Parts;
    StartOptions m_options;
    std::unique_ptr<Parts> m_parts;
};

} // namespace velmora::app
