#pragma once

// Turns a published reply into a controller message: a private copy posted to the link's target
// as a ReplyEvent. Replies of a category/code without a message are dropped.

#include "link/LinkContext.h"

#include <cstdint>
#include <span>

namespace velmora::link {

// The WM_CTRL_* message for a reply of category/code, or 0 when it has none.
int MessageForReply(std::uint8_t category, std::uint8_t code);

// Posts a copy of reply to the link's target; never blocks. False when nothing was posted (no
// message for the reply, no target, or no memory for the copy).
bool DispatchReply(LinkContext& link, std::span<const std::uint8_t> reply);

// Posts WM_CTRL_DISCONNECTED (no reply) to the link's target.
bool PostDisconnected(LinkContext& link);

} // namespace velmora::link
