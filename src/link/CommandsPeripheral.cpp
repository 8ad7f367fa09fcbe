// Category 12: synchronization, probe interface, lights, sensors.
#include "link/CommandExchange.h"
#include "link/Commands.h"

#include <algorithm>

namespace velmora::link {

using detail::Accept;
using detail::Command;
using detail::Exchange;
using detail::Publish;
using detail::Reply;

namespace {

// The light commands' replies carry nothing the tool relies on: their status is never judged.
// Whether the exchange itself went through (echo and length) is returned.
template <std::size_t Size> bool FireAndForget(LinkContext& link, RequestPacket<Size>& request) {
    // The reply is needed only for the exchange itself and is dropped on return, so its status
    // byte never reaches the caller.
    Reply<kShortReplySize> reply{};
    return Exchange(link, request, reply, Accept::Echo);
}

// Light channel values start at offset 5, unaligned.
constexpr std::size_t kLightValuesOffset = 5;

} // namespace

// Publishes the reply as WM_CTRL_SYNC_SETTINGS. The overload below fetches the same settings for a
// caller that wants them directly.
bool CMD_READ_SYNC_SETTINGS(LinkContext& link) {
    ShortRequest request(12, 30);
    return Publish<kLongReplySize>(link, request);
}

bool CMD_READ_SYNC_SETTINGS(LinkContext& link, Buffer<kSyncSettingsSize> settings) {
    ShortRequest request(12, 30);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0)) {
        return false;
    }
    // Skips the four header bytes, so settings holds the payload alone, in the same form that
    // CMD_WRITE_SYNC_SETTINGS places at offset 4.
    std::copy_n(reply.begin() + 4, settings.size(), settings.begin());
    return true;
}

bool CMD_WRITE_SYNC_SETTINGS(LinkContext& link, Bytes<kSyncSettingsSize> settings) {
    LongRequest request(12, 31);
    request.PutBytes<4>(settings);
    return Command(link, request);
}

// The control word is sent as given, at offset 4; the meaning of its bits is left to the caller.
bool CMD_PROBE_SIGNAL(LinkContext& link, std::uint32_t controlWord) {
    ShortRequest request(12, 40);
    request.PutU32<4>(controlWord);
    return Command(link, request);
}

// Too many values are refused before a request is built, which keeps the writes below within the
// limit set by kMaxLightValues. An empty span passes and sends the bank with no values filled in.
bool CMD_SET_LIGHTS(LinkContext& link, std::uint8_t bank, std::span<const std::uint32_t> values) {
    if (values.size() > kMaxLightValues) {
        return false;
    }
    LongRequest request(12, 51, bank);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The offset is computed at run time, hence PutU32At instead of the fixed-offset PutU32.
        // Values 0, 1 and 2 land at offsets 5, 9 and 13.
        request.PutU32At(kLightValuesOffset + 4 * i, values[i]);
    }
    FireAndForget(link, request);
    return true;
}

bool CMD_LIGHT_CYCLE_ON(LinkContext& link) {
    ShortRequest request(12, 53);
    return FireAndForget(link, request);
}

bool CMD_LIGHT_CYCLE_OFF(LinkContext& link) {
    ShortRequest request(12, 54);
    return FireAndForget(link, request);
}

// The channel is sent as the sub value. Acceptance is by Echo, so the reply is copied whole
// without its status being judged, and the caller has to check it.
bool CMD_READ_LIGHT_MODULES(LinkContext& link, std::uint8_t spiChannel,
                            Buffer<kLongReplySize> reply) {
    ShortRequest request(12, 56, spiChannel);
    Reply<kLongReplySize> received{};
    if (!Exchange(link, request, received, Accept::Echo)) {
        return false;
    }
    std::copy(received.begin(), received.end(), reply.begin());
    return true;
}

bool CMD_READ_TEMP_SENSORS(LinkContext& link) {
    ShortRequest request(12, 70);
    return Publish<kLongReplySize>(link, request);
}

} // namespace velmora::link
