/*
 * Decodes one request body, makes the matching call on the simulated machine and encodes the
 * result as the answer frame.
 */
#include "sim/FrameServing.h"

#include "link/socket/SocketFraming.h"

namespace velmora::sim {

std::optional<QByteArray> ServeFrame(SimulatedMachine& machine, const QByteArray& body) {
    namespace wire = link::wire;
    // An empty type equals no MessageType, so a body without a readable type falls through to the
    // final empty result, as an unhandled type does.
    const std::optional<wire::MessageType> type = wire::TypeOf(body);
    if (type == wire::MessageType::List) {
        return wire::EncodeListReply(machine.Present());
    }
    if (type == wire::MessageType::Attach) {
        const std::optional<link::ExchangeDevice> device = wire::DecodeAttach(body);
        if (!device) {
            return std::nullopt;
        }
        return wire::EncodeAttachReply(machine.Attach(*device));
    }
    if (type == wire::MessageType::Exchange) {
        const std::optional<wire::ExchangeRequest> r = wire::DecodeExchange(body);
        if (!r) {
            return std::nullopt;
        }
        // The span built from this pointer borrows the bytes of r->request, which outlives the
        // Exchange call.
        const auto* data = reinterpret_cast<const std::uint8_t*>(r->request.constData());
        return wire::EncodeExchangeReply(machine.Exchange(
            r->device, r->session, r->pair,
            std::span<const std::uint8_t>(data, static_cast<std::size_t>(r->request.size()))));
    }
    return std::nullopt;
}

} // namespace velmora::sim
