#pragma once

// The controller's log text as the tool fetches it: pieces of up to 256 bytes read with
// CMD_READ_LOG_TEXT every 50 ms. The diagnostics console and the USB log each poll on their own
// timer thread; a piece goes to whichever of them asked for it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace velmora::link {
class LinkContext;
}

namespace velmora::machine {

inline constexpr std::chrono::milliseconds kLogPollPeriod{50};

// One piece of the log: its text (empty when the controller has nothing new), or nothing when
// the read failed (link down, reply refused). Called on a timer thread.
using LogPieceReader = std::function<std::optional<std::string>()>;

// Reads pieces from the controller over link; safe from any thread, as the link is.
LogPieceReader ReadLogPieces(link::LinkContext& link);

} // namespace velmora::machine
