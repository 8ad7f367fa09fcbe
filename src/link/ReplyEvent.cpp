#include "link/ReplyEvent.h"

#include "link/ControllerMessages.h"

#include <utility>

namespace velmora::link {

ReplyEvent::ReplyEvent(int message) : QEvent(EventTypeOf(message)) {}

ReplyEvent::ReplyEvent(int message, std::uint8_t status, std::unique_ptr<std::uint8_t[]> copy,
                       std::size_t length)
    : QEvent(EventTypeOf(message)), status_(status), copy_(std::move(copy)), length_(length) {}

ReplyEvent::~ReplyEvent() = default;

} // namespace velmora::link
