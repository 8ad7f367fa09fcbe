#pragma once

// velmora-cli upgrade FILE [--yes] [--only TAG,...]: the firmware upgrade from the shell. Shows
// every component with its installed and packaged version, asks (unless --yes), runs the same
// worker as the desktop tool, waits for the controller to come back after an LB package, and
// then shows the installed versions again, so an upgrade that did not take is visible.
//
// --only keeps the listed top-level tags (LITE, PFPG, PDSP, PLAT, P2LB) of those allowed by
// default and leaves the others out; it never adds a component that is off by default.

#include "cli/ExitCodes.h"
#include "firmware/UpgradeSleeper.h"
#include "firmware/UpgradeWorker.h"
#include "link/LinkContext.h"

#include <QStringList>
#include <QTextStream>
#include <chrono>
#include <functional>

namespace velmora::cli {

struct UpgradeCommandIo {
    QTextStream& in; // the answer to "Proceed?"
    QTextStream& out;
    QTextStream& err;
    bool terminal = false; // out is a terminal: draw the bar in place
};

struct UpgradeCommandEnv {
    // The connected controller link, or null with a message in error.
    std::function<link::LinkContext*(QString& error)> connect;
    firmware::UpgradeSleeper& sleeper;
    firmware::UpgradeTiming timing = {};
    // How long the controller may take to go down and come back after an LB package.
    std::chrono::milliseconds restartLimit{30000};
};

// args are the words after "upgrade". Returns the exit code.
int RunUpgradeCommand(const QStringList& args, UpgradeCommandIo io, const UpgradeCommandEnv& env);

// True when the process's standard output is a terminal.
bool StdoutIsTerminal();

} // namespace velmora::cli
