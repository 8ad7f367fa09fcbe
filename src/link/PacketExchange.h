#pragma once

// The two exchanges every command goes through, and what a failed transfer does to the link.
//
// A request is written on a pipe pair and its reply read into a 3072-byte buffer on the caller's
// stack; the reply is accepted when it echoes the request's category and code and has exactly
// the length the command expects. A transport failure closes the device, clears the connection
// value and the connected flag and signals link-down, so the link thread reconnects. Nothing here
// allocates.

#include "link/LinkContext.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::link {

inline constexpr std::size_t kReceiveBufferSize = 3072;

inline constexpr std::size_t kCommandPair = 0; // every ordinary command
inline constexpr std::size_t kBulkPair = 1;    // the long category-13 reads

// ComputeCheckWord over request with the link's current connection value.
std::uint32_t ComputeCheckWord(const LinkContext& link, std::span<const std::uint8_t> request);

// Exchange on pipe pair 0. request is 32, 508 or 1020 bytes; reply.size() is the exact reply
// length the command expects. On true reply holds the whole reply.
bool SendRequest(LinkContext& link, std::span<const std::uint8_t> request,
                 std::span<std::uint8_t> reply);

// The same on pipe pair 1, for a short request.
bool SendBulkRequest(LinkContext& link, std::span<const std::uint8_t, 32> request,
                     std::span<std::uint8_t> reply);

// The failure path: close the device, clear the connection value and connected, signal
// link-down.
void DropLink(LinkContext& link);

} // namespace velmora::link
