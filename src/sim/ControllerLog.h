#pragma once

// The controller's log text stream, read 255 bytes at a time by 13/20: boot lines, a line per
// significant command, and now and then a colour escape sequence as the real console sends them.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace velmora::sim {

class ControllerLog {
public:
    enum class Tone { Plain, Good, Warning, Error };
    // Text kept unread beyond this is dropped, oldest first.
    static constexpr std::size_t kCapacity = 64 * 1024;

    void Line(std::string_view text, Tone tone = Tone::Plain);
    // Up to maxBytes of the oldest unread text.
    std::string Take(std::size_t maxBytes);
    bool Empty() const { return text_.empty(); }

private:
    std::deque<char> text_;
};

} // namespace velmora::sim
