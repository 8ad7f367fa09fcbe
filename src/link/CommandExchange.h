#pragma once

// The calling pattern every command builder shares: stamp the request with the link's current
// connection value, exchange it, and accept the reply by the command's rule. Internal to the
// command builders.

#include "link/Commands.h"
#include "link/PacketExchange.h"
#include "link/ReplyDispatcher.h"
#include "link/RequestPacket.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::link::detail {

enum class Accept {
    Status0, // exchange succeeded and reply byte 3 is 0
    Echo,    // exchange succeeded (echo and exact length); byte 3 is the caller's business
};

template <std::size_t N> using Reply = std::array<std::uint8_t, N>;

// status, when given, gets the reply's status byte once a reply was accepted by echo and length.
template <std::size_t RequestSize, std::size_t ReplySize>
bool Exchange(LinkContext& link, RequestPacket<RequestSize>& request, Reply<ReplySize>& reply,
              Accept accept, std::size_t pair = kCommandPair,
              std::optional<std::uint8_t>* status = nullptr) {
    if (!link.ReadyForCommands()) {
        return false;
    }
    request.Stamp(link.connectionValue.load());
    const bool exchanged = pair == kBulkPair
                               ? SendBulkRequest(link, request.Bytes().template first<32>(), reply)
                               : SendRequest(link, request.Bytes(), reply);
    if (!exchanged) {
        return false;
    }
    if (status != nullptr) {
        *status = reply[3];
    }
    return accept == Accept::Echo || reply[3] == 0;
}

// Copies a block read's payload (from offset 12) and, when asked, its envelope (offsets 4 to 11).
template <std::size_t ReplySize, std::size_t N>
void TakeBlock(const Reply<ReplySize>& reply, std::span<std::uint8_t, N> payload,
               ReadEnvelope* envelope) {
    static_assert(12 + N <= ReplySize);
    std::copy_n(reply.begin() + 12, N, payload.begin());
    if (envelope != nullptr) {
        std::copy_n(reply.begin() + 4, envelope->size(), envelope->begin());
    }
}

// A command whose accepted reply carries nothing the caller needs.
template <std::size_t RequestSize>
bool Command(LinkContext& link, RequestPacket<RequestSize>& request,
             std::optional<std::uint8_t>* status = nullptr) {
    Reply<32> reply{};
    return Exchange(link, request, reply, Accept::Status0, kCommandPair, status);
}

// A read whose accepted reply is published as a controller message.
template <std::size_t ReplySize> bool Publish(LinkContext& link, ShortRequest& request) {
    Reply<ReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0)) {
        return false;
    }
    DispatchReply(link, reply);
    return true;
}

} // namespace velmora::link::detail
