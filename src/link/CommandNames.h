#pragma once

// The name of each command (category and code) as its builder in Commands.h is named, for
// whoever shows traffic to a person: capture timelines, statistics, the Wireshark dissector.

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::link {

// "CMD_READ_STATUS" for 10/3; nothing for a command the tool never sends.
std::optional<std::string_view> CommandName(std::uint8_t category, std::uint8_t code);

} // namespace velmora::link
