/*
 * Keeps console text as one character stream: Line appends at the back, Take removes from the
 * front, and what exceeds the capacity is lost from the front too.
 */
#include "sim/ControllerLog.h"

#include <algorithm>

namespace velmora::sim {
namespace {
std::string_view Escape(ControllerLog::Tone tone) {
    switch (tone) {
    case ControllerLog::Tone::Good:
        return "\x1b[32m";
    case ControllerLog::Tone::Warning:
        return "\x1b[33m";
    case ControllerLog::Tone::Error:
        return "\x1b[1;31m";
    case ControllerLog::Tone::Plain:
        break;
    }
    return {};
}
} // namespace

void ControllerLog::Line(std::string_view text, Tone tone) {
    const std::string_view open = Escape(tone);
    text_.insert(text_.end(), open.begin(), open.end());
    text_.insert(text_.end(), text.begin(), text.end());
    // Plain text has no opening sequence and so needs no reset; without one after coloured text,
    // the colour would run on into later lines.
    if (!open.empty()) {
        constexpr std::string_view kReset = "\x1b[0m";
        text_.insert(text_.end(), kReset.begin(), kReset.end());
    }
    text_.insert(text_.end(), {'\r', '\n'});
    // The cut counts characters, not lines, so the oldest text left can start inside a line or an
    // escape sequence.
    if (text_.size() > kCapacity) {
        text_.erase(text_.begin(),
                    text_.begin() + static_cast<std::ptrdiff_t>(text_.size() - kCapacity));
    }
}

std::string ControllerLog::Take(std::size_t maxBytes) {
    const std::size_t n = std::min(maxBytes, text_.size());
    std::string out(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(n));
    text_.erase(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

} // namespace velmora::sim
