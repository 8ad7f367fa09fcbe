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

namespace velmora::link {

class ReplyEvent : public QEvent {
public:
    // A message without a reply (the disconnection message).
    explicit ReplyEvent(int message);
    ReplyEvent(int message, std::uint8_t status, std::unique_ptr<std::uint8_t[]> copy,
               std::size_t length);
    ~ReplyEvent() override;

    int message() const { return static_cast<int>(type()); }
    std::uint8_t status() const { return status_; }
    // Empty for the disconnection message.
    std::span<const std::uint8_t> reply() const { return {copy_.get(), length_}; }

private:
    std::uint8_t status_ = 0;
    std::unique_ptr<std::uint8_t[]> copy_;
    std::size_t length_ = 0;
};

} // namespace velmora::link
