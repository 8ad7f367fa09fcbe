#pragma once

#include "machine/CommandPort.h"

namespace velmora::machine {

// The controller state still names the port by its former name.
using ControllerCommands = CommandPort;

} // namespace velmora::machine
