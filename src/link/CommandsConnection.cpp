// Category 10: connection, status, faults, identity blocks, firmware.
#include "link/CommandExchange.h"
#include "link/Commands.h"

#include <algorithm>

namespace velmora::link {

using detail::Accept;
using detail::Exchange;
using detail::Reply;

// Calls SendRequest directly instead of Exchange, so the reply goes straight into the caller's
// buffer and no Accept rule is applied at this level.
bool CMD_CONNECT(LinkContext& link, Buffer<kLongReplySize> reply) {
    ShortRequest request(10, 0);
    request.PutU32<12>(kProtocolLevel);
    // The connect request opens a new connection, before any value has been handed out.
    request.Stamp(0);
    return SendRequest(link, request.Bytes(), reply);
}

// The reply is received into a local buffer and copied out once accepted, so a failed read leaves
// the caller's buffer as it was.
bool CMD_READ_VERSIONS(LinkContext& link, Buffer<kLongReplySize> reply) {
    ShortRequest request(10, 1);
    Reply<kLongReplySize> received{};
    if (!Exchange(link, request, received, Accept::Echo)) {
        return false;
    }
    std::copy(received.begin(), received.end(), reply.begin());
    return true;
}

// Readiness is checked before the request is built, so a call on a link that is not ready fails
// without sending 10/3. An accepted reply is handed to DispatchReply; the caller learns only that
// this happened.
bool CMD_READ_STATUS(LinkContext& link) {
    if (!link.ReadyForCommands()) {
        return false;
    }
    ShortRequest request(10, 3);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Echo)) {
        return false;
    }
    DispatchReply(link, reply);
    return true;
}

// Sends the same request behind the same readiness check as the overload above, but gives the
// record to the caller and does not call DispatchReply itself.
bool CMD_READ_STATUS(LinkContext& link, Buffer<kLongReplySize> record) {
    if (!link.ReadyForCommands()) {
        return false;
    }
    ShortRequest request(10, 3);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Echo)) {
        return false;
    }
    std::copy(reply.begin(), reply.end(), record.begin());
    return true;
}

bool CMD_CLEAR_FAULTS(LinkContext& link) {
    ShortRequest request(10, 10);
    request.PutU32<8>(0x80000000u);
    return detail::Command(link, request);
}

bool CMD_RESET_ZB_USB(LinkContext& link) {
    ShortRequest request(10, 11);
    request.PutByte<7>(1);
    return detail::Command(link, request);
}

bool CMD_READ_SN_MODEL(LinkContext& link, Buffer<kSnModelParamsSize> params,
                       ReadEnvelope* envelope) {
    ShortRequest request(10, 30);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0)) {
        return false;
    }
    // Reached only after the reply passed Status0, so a failed exchange leaves both params and
    // envelope untouched.
    detail::TakeBlock(reply, params, envelope);
    return true;
}

bool CMD_WRITE_SN_MODEL(LinkContext& link, std::optional<Bytes<kWrappedSnModelSize>> block,
                        ReplyStatus* status) {
    // The third argument tells the two forms apart: 0 when a block follows from offset 4, 1 when
    // the caller passed no block and no payload is filled in.
    LongRequest request(10, 31, block ? 0 : 1);
    if (block) {
        request.PutBytes<4>(*block);
    }
    return detail::Command(link, request, status);
}

bool CMD_FLASH_SN_MODEL(LinkContext& link) {
    ShortRequest request(10, 33);
    return detail::Command(link, request);
}

bool CMD_ERASE_USER(LinkContext& link) {
    ShortRequest request(10, 62, 1);
    return detail::Command(link, request);
}

// True means the exchange passed the Echo rule, not that the upgrade was accepted: the status byte
// is handed back unjudged, and the caller has to look at it.
bool CMD_FW_UPGRADE_BEGIN(LinkContext& link, std::uint32_t word4, std::uint32_t word8,
                          std::uint8_t& status) {
    ShortRequest request(10, 91);
    request.PutU32<4>(word4);
    request.PutU32<8>(word8);
    Reply<kShortReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Echo)) {
        return false;
    }
    status = reply[3];
    return true;
}

bool CMD_FW_COMPONENT_BEGIN(LinkContext& link, Bytes<kFirmwareHeadSize> head) {
    ShortRequest request(10, 92);
    request.PutBytes<4>(head);
    return detail::Command(link, request);
}

// Sends one fixed-size chunk from offset 4. A false result has two causes: the exchange failed and
// status was not written, or the reply arrived with some other status, which is then in status.
// Callers that need to tell them apart should set status beforehand.
bool CMD_FW_COMPONENT_DATA(LinkContext& link, Bytes<kFirmwareChunkSize> chunk,
                           std::uint8_t& status) {
    DataRequest request(10, 93);
    request.PutBytes<4>(chunk);
    Reply<kShortReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Echo)) {
        return false;
    }
    status = reply[3];
    // Completion of the component counts as success too, so a sending loop has to read status to
    // know when to stop.
    return status == kStatusAccepted || status == kStatusComponentComplete;
}

} // namespace velmora::link
