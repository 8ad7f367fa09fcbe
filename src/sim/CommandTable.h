#pragma once

// Every command the controller answers: the request size it expects, the reply size it sends
// and the pipe pair it listens on. One table, read by the controller and by tests that check
// every command is answered with its size and echo.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::sim {

struct CommandShape {
    std::uint8_t category;
    std::uint8_t code;
    std::size_t requestSize; // 32, 508 or 1020
    std::size_t replySize;   // 32, 508, 1020 or 2044
    std::size_t pair;        // 0, or 1 for the long reads of category 13
};

std::span<const CommandShape> AllCommands();
std::optional<CommandShape> FindCommand(std::uint8_t category, std::uint8_t code);

} // namespace velmora::sim
