#pragma once

// A controller message as posted to the frame: the event type is the WM_CTRL_* value, status()
// is reply byte 3 (0 for the connect and disconnection messages) and reply() is the private copy
// of the whole reply, owned by the event and freed with it. Receivers read it while handling
// the event and copy what they need later.

#include <QEvent>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class QObject;

namespace velmora::link {

class ReplyEvent : public QEvent {
public:
    // A message without a reply (the disconnection message).
    explicit ReplyEvent(int message);
    ReplyEvent(int message, std::uint8_t status, std::unique_ptr<std::uint8_t[]> copy,
               std::size_t length);
    // The event is freed by Qt's event loop on the receiving thread, possibly unhandled.
    ~ReplyEvent() override;

    int Message() const { return static_cast<int>(type()); }
    std::uint8_t Status() const { return status_; }
    // Empty for the disconnection message.
    std::span<const std::uint8_t> Reply() const { return {copy_.get(), length_}; }

private:
    std::uint8_t status_ = 0;
    std::unique_ptr<std::uint8_t[]> copy_;
    std::size_t length_ = 0;
};

// The one way a controller message crosses threads. Qt's event queue is the only thing between
// the posting thread (the link thread, a worker) and the receiving one, and the thread sanitizer
// cannot see into it, so the hand-off is announced on the event itself: posted here, received
// through ReceiveControllerMessage. Without the sanitizer both cost nothing.
void PostControllerMessage(QObject* target, ReplyEvent* event);

// The controller message in event, or nullptr for any other event. A receiver's event()
// calls this before it looks at the event in any other way.
const ReplyEvent* ReceiveControllerMessage(QEvent* event);

} // namespace velmora::link
