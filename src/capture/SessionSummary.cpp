/*
 * Turns recorded exchanges into readable lines and totals. EntryOf judges a single exchange, and
 * both Timeline and Figures go through it, so the list and the counts agree on what was refused or
 * lost. Times count from the first request of the session. Figures makes one pass in recorded
 * order, then corrects the link losses from the openings and sorts the latencies for the
 * percentiles.
 */
#include "capture/SessionSummary.h"

#include "link/CommandNames.h"

#include <algorithm>
#include <cmath>

namespace velmora::capture {
namespace {
constexpr double kNsPerSecond = 1e9;
constexpr double kNsPerMs = 1e6;
// A reply has to be at least four bytes long to hold a status.
constexpr std::size_t kStatusByte = 3;

// Cancelled reads the same as timed out, since a transfer given up after a time-out is recorded as
// cancelled.
QString FailureText(link::UsbStatus status) {
    switch (status) {
    case link::UsbStatus::Cancelled:
    case link::UsbStatus::TimedOut:
        return QStringLiteral("no answer");
    case link::UsbStatus::NoDevice:
        return QStringLiteral("device lost");
    case link::UsbStatus::Stall:
        return QStringLiteral("stalled");
    case link::UsbStatus::Overflow:
        return QStringLiteral("reply too long");
    default:
        return QStringLiteral("transfer failed");
    }
}

// Nearest rank of fraction in sorted values.
double Percentile(const std::vector<double>& sorted, double fraction) {
    // The clamp below needs at least one value, and so does the index.
    if (sorted.empty()) {
        return 0;
    }
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    // Ranks count from 1. For ten values, 0.5 gives rank 5 (index 4) and 0.99 gives 9.9, rounded
    // up to rank 10 (index 9). The clamp keeps a fraction of 0 on the first value.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}
} // namespace

QString CommandText(const std::vector<std::uint8_t>& request) {
    if (request.size() < 2) {
        return QStringLiteral("?");
    }
    if (const auto name = link::CommandName(request[0], request[1])) {
        // The length is passed along because a name given as pointer and size need not end in a
        // null character.
        return QString::fromLatin1(name->data(), static_cast<qsizetype>(name->size()));
    }
    return QStringLiteral("%1/%2").arg(int{request[0]}).arg(int{request[1]});
}

// The checks run from the earliest failure to the latest: request not sent, no reply, reply to
// something else, refusal, success. The status byte is trusted only after the echo matches, so a
// mismatched reply is never counted as refused.
TimelineEntry EntryOf(const RecordedExchange& e, std::int64_t startNs) {
    TimelineEntry entry;
    entry.seconds = static_cast<double>(e.requestNs - startNs) / kNsPerSecond;
    entry.zoom = e.zoom;
    entry.command = CommandText(e.request);
    entry.lost =
        e.writeStatus == link::UsbStatus::NoDevice || e.readStatus == link::UsbStatus::NoDevice;
    if (e.writeStatus != link::UsbStatus::Ok) {
        entry.result = QStringLiteral("request ") + FailureText(e.writeStatus);
    } else if (!e.Answered()) {
        entry.result = FailureText(e.readStatus);
    } else if (e.reply.size() <= kStatusByte || e.reply[0] != e.request[0] ||
               e.reply[1] != e.request[1]) {
        entry.result = QStringLiteral("wrong echo");
    } else if (e.reply[kStatusByte] != 0) {
        entry.refused = true;
        entry.result = QStringLiteral("refused (status %1)").arg(int{e.reply[kStatusByte]});
    } else {
        entry.result = QStringLiteral("ok");
    }
    return entry;
}

std::vector<TimelineEntry> Timeline(const RecordedSession& session) {
    std::vector<TimelineEntry> entries;
    const std::int64_t start = session.exchanges.empty() ? 0 : session.exchanges.front().requestNs;
    entries.reserve(session.exchanges.size());
    for (const RecordedExchange& e : session.exchanges) {
        entries.push_back(EntryOf(e, start));
    }
    return entries;
}

SessionFigures Figures(const RecordedSession& session) {
    SessionFigures f;
    f.exchanges = session.exchanges.size();
    if (session.exchanges.empty()) {
        return f;
    }
    const std::int64_t start = session.exchanges.front().requestNs;
    std::vector<double> latencies;
    // Starting at the first request makes the first pause 0, so it cannot count as a gap.
    std::int64_t previous = start;
    for (const RecordedExchange& e : session.exchanges) {
        const TimelineEntry entry = EntryOf(e, start);
        ++f.perCommand[entry.command];
        if (entry.refused) {
            ++f.refusals;
        }
        // A lost exchange is not also counted as unanswered.
        if (entry.lost) {
            ++f.linkLosses;
        } else if (!e.Answered()) {
            ++f.unanswered;
        }
        // A reply stamped before its request would give a negative latency, so it is left out of
        // the percentiles.
        if (e.Answered() && e.replyNs >= e.requestNs) {
            latencies.push_back(static_cast<double>(e.replyNs - e.requestNs) / kNsPerMs);
        }
        const double pause = static_cast<double>(e.requestNs - previous) / kNsPerSecond;
        // Pauses run from request to request, so a long wait for a reply counts too. Exactly one
        // second is already a gap.
        if (pause >= static_cast<double>(kGap.count())) {
            ++f.gaps;
            f.longestGapSeconds = std::max(f.longestGapSeconds, pause);
        }
        previous = e.requestNs;
    }
    // Ends at the last request; the time its reply took is not included.
    f.durationSeconds = static_cast<double>(previous - start) / kNsPerSecond;
    if (!session.openings.empty()) {
        std::map<std::uint8_t, std::size_t> openings;
        for (const RecordedOpening& o : session.openings) {
            ++openings[o.device];
        }
        // Recorded openings replace the count made in the loop, as several exchanges may fail in
        // one loss. Three openings of device 2 and one of device 3 give 2 + 0 = 2 losses. Each
        // count is at least 1, so the subtraction cannot wrap.
        f.linkLosses = 0;
        for (const auto& [device, count] : openings) {
            f.linkLosses += count - 1;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    f.latencyP50Ms = Percentile(latencies, 0.5);
    f.latencyP99Ms = Percentile(latencies, 0.99);
    return f;
}

} // namespace velmora::capture
