#pragma once

#include "link/MachineStatus.h"

#include <optional>

namespace velmora::link {
class ReplyEvent;
}

namespace velmora::app {

// The typed status a WM_CTRL_STATUS message carries; nothing for a short reply. Views receive
// records decoded here, once, and never decode bytes themselves.
std::optional<link::MachineStatus> StatusOf(const link::ReplyEvent& message);

} // namespace velmora::app
