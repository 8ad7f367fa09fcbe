/*
 * Turns a controller reply into a typed status record, checking its length before the fixed-size
 * decode.
 */
#include "app/ControllerReplies.h"

#include "link/ReplyEvent.h"

namespace velmora::app {

std::optional<link::MachineStatus> StatusOf(const link::ReplyEvent& message) {
    const auto reply = message.reply();
    if (reply.size() < link::kMachineStatusSize) {
        return std::nullopt;
    }
    // Bytes beyond the record size are ignored.
    return link::DecodeMachineStatus(reply.first<link::kMachineStatusSize>());
}

} // namespace velmora::app
