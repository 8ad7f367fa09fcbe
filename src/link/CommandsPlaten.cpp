// Category 14: platen and accessory block.
#include "link/CommandExchange.h"
#include "link/Commands.h"

#include <algorithm>

namespace velmora::link {

using detail::Accept;
using detail::Command;
using detail::Exchange;
using detail::Reply;

// The selector is written to byte 3 and decides which record comes back. The whole reply is
// copied, header included, so payload offsets seen by the caller count from the start of the
// reply. On failure the caller's buffer is not written.
bool CMD_READ_PLATEN(LinkContext& link, PlatenSelector what, Buffer<kLongReplySize> reply) {
    ShortRequest request(14, 10);
    request.PutByte<3>(static_cast<std::uint8_t>(what));
    Reply<kLongReplySize> received{};
    if (!Exchange(link, request, received, Accept::Status0)) {
        return false;
    }
    std::copy(received.begin(), received.end(), reply.begin());
    return true;
}

// Byte 3 is set to 1 ahead of the tuning block, which starts at offset 4; the two do not overlap.
bool CMD_WRITE_PLATEN_TUNING(LinkContext& link, Bytes<kPlatenTuningSize> tuning) {
    LongRequest request(14, 11);
    request.PutByte<3>(1);
    request.PutBytes<4>(tuning);
    return Command(link, request);
}

// The action is the first payload byte, at offset 4, unlike the selector of CMD_READ_PLATEN, which
// sits at offset 3.
bool CMD_PLATEN_ACTION(LinkContext& link, PlatenAction action) {
    LongRequest request(14, 12);
    request.PutByte<4>(static_cast<std::uint8_t>(action));
    return Command(link, request);
}

bool CMD_WRITE_PLATEN_CONFIG(LinkContext& link, Bytes<kPlatenConfigSize> config) {
    LongRequest request(14, 13);
    request.PutBytes<4>(config);
    return Command(link, request);
}

// Follows the same pattern as the other block reads: TakeBlock fills params and envelope only from
// a reply that passed Status0.
bool CMD_READ_ACCESSORY(LinkContext& link, Buffer<kAccessoryParamsSize> params,
                        ReadEnvelope* envelope) {
    ShortRequest request(14, 30);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0)) {
        return false;
    }
    detail::TakeBlock(reply, params, envelope);
    return true;
}

// Expects a block that is already wrapped, so its size differs from the plain params returned by
// the read.
bool CMD_WRITE_ACCESSORY(LinkContext& link, Bytes<kWrappedAccessorySize> wrapped,
                         ReplyStatus* status) {
    LongRequest request(14, 31);
    request.PutBytes<4>(wrapped);
    return Command(link, request, status);
}

bool CMD_ERASE_ACCESSORY(LinkContext& link) {
    ShortRequest request(14, 33, 1);
    return Command(link, request);
}

} // namespace velmora::link
