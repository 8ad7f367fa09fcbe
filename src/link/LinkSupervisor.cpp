#include "link/Commands.h"
#include "link/LinkContext.h"
#include "link/PacketExchange.h"
#include "link/ReplyDispatcher.h"

#include <QtEndian>
#include <array>
#include <system_error>

namespace velmora::link {
namespace {

// One pass of opening, draining and the connect handshake. Leaves connected set only when the
// handshake was accepted.
void TryConnect(LinkContext& link) {
    const bool opened = link.device.Open(link.VendorId(), link.ProductId()) == 0;
    link.connected.store(opened ? 1u : 0u);
    if (!opened) {
        link.events.SignalLinkDown();
        return;
    }
    // A reply left over from an earlier connection would otherwise be taken as the answer to
    // the connect request.
    std::array<std::uint8_t, kReceiveBufferSize> drain;
    std::size_t received = 0;
    link.device.Transfer(kCommandPair, {}, drain, received);
    link.events.ResetLinkDown();

    if (link.connected.load() == 0) {
        return;
    }
    std::array<std::uint8_t, kLongReplySize> reply{};
    if (CMD_CONNECT(link, reply)) {
        const auto level = qFromLittleEndian<std::uint32_t>(reply.data() + 12);
        const auto offered = qFromLittleEndian<std::uint32_t>(reply.data() + 16);
        link.connectionValue.store(ConnectionValueFrom(level, offered));
        link.handshaken.store(true);
        link.events.CountConnection();
        DispatchReply(link, reply);
        return;
    }
    // The exchange drops the link itself when the transfer failed; a wrong reply leaves the
    // device open, so it is closed here and the next pass starts from scratch.
    if (link.connected.load() != 0) {
        DropLink(link);
    }
}

} // namespace

std::uint32_t ConnectionValueFrom(std::uint32_t protocolLevel, std::uint32_t offered) {
    if (protocolLevel < kProtocolLevel) {
        return offered;
    }
    return offered == 0 ? 0xFFFFFFFFu : offered;
}

void RunLinkThread(LinkContext& link) {
    for (;;) {
        if (link.connected.load() == 0) {
            TryConnect(link);
            if (link.connected.load() == 0) {
                if (link.events.WaitStop(kLinkRetryInterval)) {
                    break;
                }
                continue;
            }
        }
        if (link.events.WaitStopOrLinkDown() == LinkEvents::Woken::Stop) {
            break;
        }
        PostDisconnected(link);
        if (link.events.WaitStop(kLinkRetryInterval)) {
            break;
        }
    }
    link.threadRunning_.store(false);
    link.events.SignalExited();
}

bool StartLink(LinkContext& link, QObject* frame) {
    link.device.SetShowErrors(false);
    link.SetTarget(frame);
    const std::lock_guard lock(link.threadMutex_);
    if (link.threadRunning_.load()) {
        return true; // a second start must not pull the flag from under a live link
    }
    if (link.thread_.joinable()) {
        link.thread_.join(); // a thread that ended on an earlier stop
    }
    link.connected.store(0);
    link.handshaken.store(false);
    link.threadRunning_.store(true);
    try {
        link.thread_ = std::thread([&link] { RunLinkThread(link); });
    } catch (const std::system_error&) {
        link.threadRunning_.store(false);
        return false;
    }
    return true;
}

bool StopLink(LinkContext& link, std::chrono::milliseconds limit) {
    const std::lock_guard lock(link.threadMutex_);
    if (!link.thread_.joinable()) {
        return true;
    }
    link.events.SignalStop();
    if (!link.events.WaitExited(limit)) {
        return false;
    }
    link.thread_.join();
    return true;
}

} // namespace velmora::link
