// Category 13: the long reads on pipe pair 1.
#include "link/CommandExchange.h"
#include "link/Commands.h"

#include <QtEndian>
#include <algorithm>

namespace velmora::link {

using detail::Accept;
using detail::Exchange;
using detail::Reply;

bool CMD_READ_TRIGGER_RECORDS(LinkContext& link, std::uint32_t& count,
                              Buffer<kTriggerRecordsSize> records) {
    ShortRequest request(13, 10);
    Reply<kBulkReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0, kBulkPair)) {
        return false;
    }
    // The buffer holds 40 records; a larger claim must not send a reader past its end.
    count = std::min<std::uint32_t>(qFromLittleEndian<std::uint32_t>(reply.data() + 4),
                                    kMaxTriggerRecords);
    std::copy_n(reply.begin() + 8, records.size(), records.begin());
    return true;
}

bool CMD_READ_LOG_TEXT(LinkContext& link, std::string& text) {
    ShortRequest request(13, 20);
    Reply<kLongReplySize> reply{};
    if (!Exchange(link, request, reply, Accept::Status0, kBulkPair)) {
        return false;
    }
    const auto* begin = reply.data() + 4;
    const auto* end = std::find(begin, begin + kLogTextSize, std::uint8_t{0});
    text.assign(begin, end);
    return true;
}

} // namespace velmora::link
