/*
 * Computes, writes and verifies the check word in a request's last four bytes. Those bytes never
 * enter the hash, so stamping twice gives the same word and verification can recompute it in
 * place.
 */
#include "link/CheckWord.h"

#include <algorithm>
#include <bit>

namespace velmora::link {

std::uint32_t ComputeCheckWord(std::span<const std::uint8_t> request,
                               std::uint32_t connectionValue) {
    // A 32-byte request hashes 28 bytes and a 508-byte one 32. The second bound keeps odd sizes
    // off the tail: 10 bytes hash 6, and under 4 hash none.
    const std::size_t covered =
        std::min(CheckWordCoverage(request.size()), request.size() >= 4 ? request.size() - 4 : 0);
    std::uint32_t h = kCheckWordSeed;
    for (std::size_t i = 0; i < covered; ++i) {
        // Unsigned overflow wraps modulo 2^32, which the hash relies on.
        h = h * kCheckWordMultiplier + request[i];
    }
    const std::uint32_t first = std::rotl(h, kCheckWordFirstRotation) ^ connectionValue;
    return std::rotl(first, kCheckWordSecondRotation) ^ connectionValue;
}

void StampCheckWord(std::span<std::uint8_t> request, std::uint32_t connectionValue) {
    if (request.size() < 4) {
        return;
    }
    const std::uint32_t word = ComputeCheckWord(request, connectionValue);
    auto tail = request.last(4);
    for (std::size_t i = 0; i < 4; ++i) {
        tail[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

bool HasValidCheckWord(std::span<const std::uint8_t> request, std::uint32_t connectionValue) {
    if (request.size() < 4) {
        return false;
    }
    const auto tail = request.last(4);
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        stored |= static_cast<std::uint32_t>(tail[i]) << (8 * i);
    }
    return stored == ComputeCheckWord(request, connectionValue);
}

} // namespace velmora::link
