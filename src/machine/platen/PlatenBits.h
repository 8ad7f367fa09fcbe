#pragma once

// The platen's status and fault words of the machine status, bit by bit, with their labels.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::machine {

inline constexpr std::array<const char*, 6> kPlatenStatusLabels = {
    "Closed", "Opened", "Settled", "Standby", "Operational", "Param Update"};
inline constexpr std::array<const char*, 8> kPlatenFaultLabels = {
    "In Fault", "Master", "Limit", "Stall", "Comms", "Edges", "OvCur", "UnConfig"};

inline bool BitSet(std::uint16_t word, std::size_t bit) {
    return ((word >> bit) & 1U) != 0;
}

} // namespace velmora::machine
