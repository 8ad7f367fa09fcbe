/*
 * Keeps the fixed list of command shapes and answers lookups into it. Controller::Handle looks up
 * the first two bytes of a packet here, then uses the entry found to size its reply and to check
 * the pipe pair and the request length. AllCommands gives a view of the same constant list, so
 * both ways in agree on every size.
 */
#include "sim/CommandTable.h"

#include <array>

namespace velmora::sim {
namespace {
constexpr std::size_t kS = 32;
constexpr std::size_t kL = 508;
constexpr std::size_t kD = 1020;
constexpr std::size_t kB = 2044;

// Fields run category, code, request size, reply size, pair: {11, 19, kS, kD, 0} takes 32 bytes
// and answers with 1020. A new row also needs a matching branch in Controller::Handle, whose
// default case sends category 14 and any new category to the platen or parameter handlers.
constexpr std::array kCommands{
    CommandShape{10, 0, kS, kL, 0},  CommandShape{10, 1, kS, kL, 0},
    CommandShape{10, 3, kS, kL, 0},  CommandShape{10, 10, kS, kS, 0},
    CommandShape{10, 11, kS, kS, 0}, CommandShape{10, 30, kS, kL, 0},
    CommandShape{10, 31, kL, kS, 0}, CommandShape{10, 33, kS, kS, 0},
    CommandShape{10, 62, kS, kS, 0}, CommandShape{10, 91, kS, kS, 0},
    CommandShape{10, 92, kS, kS, 0}, CommandShape{10, 93, kD, kS, 0},
    CommandShape{11, 0, kL, kS, 0},  CommandShape{11, 1, kL, kS, 0},
    CommandShape{11, 2, kS, kS, 0},  CommandShape{11, 3, kL, kS, 0},
    CommandShape{11, 4, kL, kS, 0},  CommandShape{11, 10, kS, kS, 0},
    CommandShape{11, 15, kS, kL, 0}, CommandShape{11, 16, kL, kS, 0},
    CommandShape{11, 19, kS, kD, 0}, CommandShape{11, 20, kS, kL, 0},
    CommandShape{11, 30, kS, kL, 0}, CommandShape{11, 31, kL, kS, 0},
    CommandShape{11, 32, kS, kL, 0}, CommandShape{11, 33, kL, kS, 0},
    CommandShape{11, 34, kS, kS, 0}, CommandShape{11, 35, kS, kS, 0},
    CommandShape{11, 38, kS, kL, 0}, CommandShape{11, 40, kS, kS, 0},
    CommandShape{11, 41, kL, kS, 0}, CommandShape{11, 42, kS, kS, 0},
    CommandShape{11, 50, kS, kS, 0}, CommandShape{11, 51, kS, kL, 0},
    CommandShape{11, 52, kL, kS, 0}, CommandShape{11, 53, kS, kS, 0},
    CommandShape{11, 54, kS, kS, 0}, CommandShape{12, 30, kS, kL, 0},
    CommandShape{12, 31, kL, kS, 0}, CommandShape{12, 40, kS, kS, 0},
    CommandShape{12, 51, kL, kS, 0}, CommandShape{12, 53, kS, kS, 0},
    CommandShape{12, 54, kS, kS, 0}, CommandShape{12, 56, kS, kL, 0},
    CommandShape{12, 70, kS, kL, 0}, CommandShape{13, 10, kS, kB, 1},
    CommandShape{13, 20, kS, kL, 1}, CommandShape{14, 10, kS, kL, 0},
    CommandShape{14, 11, kL, kS, 0}, CommandShape{14, 12, kL, kS, 0},
    CommandShape{14, 13, kL, kS, 0}, CommandShape{14, 30, kS, kL, 0},
    CommandShape{14, 31, kL, kS, 0}, CommandShape{14, 33, kS, kS, 0},
};
} // namespace

std::span<const CommandShape> AllCommands() {
    return kCommands;
}

// Scans in table order and returns a copy of the first match, so a repeated category and code
// would hide the later row.
std::optional<CommandShape> FindCommand(std::uint8_t category, std::uint8_t code) {
    for (const CommandShape& c : kCommands) {
        if (c.category == category && c.code == code) {
            return c;
        }
    }
    return std::nullopt;
}

} // namespace velmora::sim
