#pragma once

#include "link/DeviceChoice.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::app {

// What the program is asked to do: run, or only print its help or its version and exit.
enum class StartAction { Run, ShowHelp, ShowVersion };

// What the command line asks for.
struct StartOptions {
    StartAction action = StartAction::Run; // --help or --version: print and exit, no window
    link::DeviceChoice device; // --device, or the simulator for --simulate; usb by default
    QString screenshotDir;     // non-empty: walk the main states offscreen and exit
    QString view;              // --view: the view to open first (empty: the Configuration view)
    QString recordPath;        // --record: the session's USB traffic goes into this capture
    std::int64_t recordLimitMegabytes = 200; // --record-limit
};

// The views --view takes, as typed.
QStringList StartViewNames();

// Parses the arguments after the program name; nothing with a message in error when they make
// no sense. --help or --version ends the parse: the arguments after it are not read.
std::optional<StartOptions> ParseStartOptions(const QStringList& arguments, QString* error);

// The one-line usage printed after a bad argument, the --help text (every option) and the
// --version line.
QString StartUsageText();
QString StartHelpText();
QString StartVersionText();

// The application: builds the link on the chosen device, the parameter store and the frame,
// and runs until the frame closes (or the screenshot walk ends).
class CVelmoraApp {
public:
    explicit CVelmoraApp(StartOptions options);
    ~CVelmoraApp();
    CVelmoraApp(const CVelmoraApp&) = delete;
    CVelmoraApp& operator=(const CVelmoraApp&) = delete;

    int Run();

private:
    struct Parts;
    StartOptions options_;
    std::unique_ptr<Parts> parts_;
};

} // namespace velmora::app
