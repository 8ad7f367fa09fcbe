/*
 * Runs a request and its reply over one pipe pair, gated on the connected flag. The two send
 * functions differ only in the pair they hand to Exchange. A failed transfer takes the whole link
 * down through DropLink, while a reply that does not match fails only that call.
 */
#include "link/PacketExchange.h"

#include "link/CheckWord.h"

#include <algorithm>
#include <array>

namespace velmora::link {
namespace {

bool Exchange(LinkContext& link, std::size_t pair, std::span<const std::uint8_t> request,
              std::span<std::uint8_t> reply) {
    if (link.connected.load() == 0) {
        return false;
    }
    std::array<std::uint8_t, kReceiveBufferSize> received; // filled by the read, never read past
    std::size_t count = 0;
    if (!link.device.Transfer(pair, request, received, count)) {
        DropLink(link);
        return false;
    }
    // The size tests come before the byte tests because received is not initialised and holds data
    // only up to count. A request starting 11, 15 needs a reply starting 11, 15.
    if (request.size() < 2 || count != reply.size() || count < 2 || received[0] != request[0] ||
        received[1] != request[1]) {
        return false;
    }
    std::copy_n(received.begin(), count, reply.begin());
    return true;
}

} // namespace

std::uint32_t ComputeCheckWord(const LinkContext& link, std::span<const std::uint8_t> request) {
    return ComputeCheckWord(request, link.connectionValue.load());
}

bool SendRequest(LinkContext& link, std::span<const std::uint8_t> request,
                 std::span<std::uint8_t> reply) {
    return Exchange(link, kCommandPair, request, reply);
}

bool SendBulkRequest(LinkContext& link, std::span<const std::uint8_t, 32> request,
                     std::span<std::uint8_t> reply) {
    return Exchange(link, kBulkPair, request, reply);
}

void DropLink(LinkContext& link) {
    link.handshaken.store(false);
    link.device.Close();
    link.connectionValue.store(0);
    link.connected.store(0);
    // Signalled last, so a thread that wakes on it finds the flags already cleared.
    link.events.SignalLinkDown();
}

} // namespace velmora::link
