#include "sim/CommandTable.h"

#include <array>

namespace velmora::sim {
namespace {
constexpr std::size_t S = 32;
constexpr std::size_t L = 508;
constexpr std::size_t D = 1020;
constexpr std::size_t B = 2044;

constexpr std::array kCommands{
    CommandShape{10, 0, S, L, 0},  CommandShape{10, 1, S, L, 0},  CommandShape{10, 3, S, L, 0},
    CommandShape{10, 10, S, S, 0}, CommandShape{10, 11, S, S, 0}, CommandShape{10, 30, S, L, 0},
    CommandShape{10, 31, L, S, 0}, CommandShape{10, 33, S, S, 0}, CommandShape{10, 62, S, S, 0},
    CommandShape{10, 91, S, S, 0}, CommandShape{10, 92, S, S, 0}, CommandShape{10, 93, D, S, 0},
    CommandShape{11, 0, L, S, 0},  CommandShape{11, 1, L, S, 0},  CommandShape{11, 2, S, S, 0},
    CommandShape{11, 3, L, S, 0},  CommandShape{11, 4, L, S, 0},  CommandShape{11, 10, S, S, 0},
    CommandShape{11, 15, S, L, 0}, CommandShape{11, 16, L, S, 0}, CommandShape{11, 19, S, D, 0},
    CommandShape{11, 20, S, L, 0}, CommandShape{11, 30, S, L, 0}, CommandShape{11, 31, L, S, 0},
    CommandShape{11, 32, S, L, 0}, CommandShape{11, 33, L, S, 0}, CommandShape{11, 34, S, S, 0},
    CommandShape{11, 35, S, S, 0}, CommandShape{11, 38, S, L, 0}, CommandShape{11, 40, S, S, 0},
    CommandShape{11, 41, L, S, 0}, CommandShape{11, 42, S, S, 0}, CommandShape{11, 50, S, S, 0},
    CommandShape{11, 51, S, L, 0}, CommandShape{11, 52, L, S, 0}, CommandShape{11, 53, S, S, 0},
    CommandShape{11, 54, S, S, 0}, CommandShape{12, 30, S, L, 0}, CommandShape{12, 31, L, S, 0},
    CommandShape{12, 40, S, S, 0}, CommandShape{12, 51, L, S, 0}, CommandShape{12, 53, S, S, 0},
    CommandShape{12, 54, S, S, 0}, CommandShape{12, 56, S, L, 0}, CommandShape{12, 70, S, L, 0},
    CommandShape{13, 10, S, B, 1}, CommandShape{13, 20, S, L, 1}, CommandShape{14, 10, S, L, 0},
    CommandShape{14, 11, L, S, 0}, CommandShape{14, 12, L, S, 0}, CommandShape{14, 13, L, S, 0},
    CommandShape{14, 30, S, L, 0}, CommandShape{14, 31, L, S, 0}, CommandShape{14, 33, S, S, 0},
};
} // namespace

std::span<const CommandShape> AllCommands() {
    return kCommands;
}

std::optional<CommandShape> FindCommand(std::uint8_t category, std::uint8_t code) {
    for (const CommandShape& c : kCommands) {
        if (c.category == category && c.code == code) {
            return c;
        }
    }
    return std::nullopt;
}

} // namespace velmora::sim
