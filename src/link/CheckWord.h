#pragma once

// The check word stamped into the last four bytes of every request. The controller recomputes
// it with the connection value it handed out and refuses a request whose word differs, so the
// constants below are part of the wire protocol: change them only together with the controller.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::link {

inline constexpr std::uint32_t kCheckWordSeed = 5381;     // djb2 start value
inline constexpr std::uint32_t kCheckWordMultiplier = 33; // djb2 step: h = h * 33 + b
inline constexpr unsigned kCheckWordFirstRotation = 7;    // mixing step 1: rotl(h, 7) ^ V
inline constexpr unsigned kCheckWordSecondRotation = 19;  // mixing step 2: rotl(x, 19) ^ V

inline constexpr std::size_t kShortRequestSize = 32;
inline constexpr std::size_t kLongRequestSize = 508;
inline constexpr std::size_t kDataRequestSize = 1020;

// Number of leading request bytes the check word covers: 28 for a short request, 32 for the
// long and data requests (their payload beyond offset 31 is not covered).
constexpr std::size_t CheckWordCoverage(std::size_t requestLength) {
    return requestLength == kShortRequestSize ? kShortRequestSize - 4 : 32;
}

// djb2 over the covered bytes of request, mixed with connectionValue. request is the whole
// request (32, 508 or 1020 bytes); its last four bytes are not read.
std::uint32_t ComputeCheckWord(std::span<const std::uint8_t> request,
                               std::uint32_t connectionValue);

// Writes ComputeCheckWord little-endian into the last four bytes of request.
void StampCheckWord(std::span<std::uint8_t> request, std::uint32_t connectionValue);

// True when the last four bytes of request hold the check word for connectionValue.
bool HasValidCheckWord(std::span<const std::uint8_t> request, std::uint32_t connectionValue);

} // namespace velmora::link
