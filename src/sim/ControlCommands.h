#pragma once

// The simulator's control language, one command per line: what velmora-sim reads on standard
// input, and what a test script or a control panel can send. Every command maps onto a call of
// SimulatedMachine, its Controller or its FaultInjector; nothing here keeps state of its own.

#include "sim/SimulatedMachine.h"

#include <string>
#include <string_view>

namespace velmora::sim {

struct ControlResult {
    bool ok = false;
    std::string message;
};

ControlResult RunControlCommand(SimulatedMachine& machine, std::string_view line);

// One line per command, for --help and the "help" command.
std::string ControlCommandHelp();

} // namespace velmora::sim
