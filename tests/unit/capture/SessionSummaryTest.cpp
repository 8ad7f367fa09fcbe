// The timeline and figures of a recorded session built here exchange by exchange: results,
// names, refusals, losses, gaps and the latency percentiles.
#include "capture/SessionSummary.h"

#include <gtest/gtest.h>

namespace velmora::capture {
namespace {

// The recording keeps its times in nanoseconds, so the cases below are written in milliseconds and
// scaled: 1000 becomes 1'000'000'000.
constexpr std::int64_t kMs = 1'000'000;

// Builds an answered exchange. The reply repeats the request's category and code in its first two
// bytes and carries the status in the fourth, where 0 reads as "ok" and 2 as "refused (status 2)".
RecordedExchange Exchange(std::uint8_t category, std::uint8_t code, std::int64_t atMs,
                          std::int64_t latencyMs, std::uint8_t status = 0) {
    RecordedExchange e;
    e.request = {category, code, 0, 0};
    e.request.resize(32);
    e.requestNs = atMs * kMs;
    e.replyNs = e.requestNs + latencyMs * kMs;
    e.reply = {category, code, 0, status};
    e.reply.resize(32);
    e.readStatus = link::UsbStatus::Ok;
    return e;
}

// Starts from an answered exchange with no latency, then takes the reply away, so only the read
// status can explain the outcome and the reply time equals the request time.
RecordedExchange Failed(std::uint8_t category, std::uint8_t code, std::int64_t atMs,
                        link::UsbStatus read) {
    RecordedExchange e = Exchange(category, code, atMs, 0);
    e.reply.clear();
    e.readStatus = read;
    return e;
}

TEST(SessionTimeline, SaysWhatCameOfEachExchange) {
    RecordedSession session;
    RecordedExchange wrongEcho = Exchange(10, 3, 40, 1);
    wrongEcho.reply[1] = 4;
    RecordedExchange refusedWrite = Exchange(10, 10, 50, 1);
    // The read status is still Ok from the builder, so the result "request stalled" can only come
    // from the write.
    refusedWrite.writeStatus = link::UsbStatus::Stall;
    refusedWrite.reply.clear();
    RecordedExchange zoom = Exchange(11, 41, 60, 1);
    zoom.zoom = true;
    session.exchanges = {Exchange(10, 0, 1000, 1), Exchange(10, 3, 1010, 1, 2),
                         Failed(10, 3, 1020, link::UsbStatus::Cancelled),
                         Failed(10, 3, 1030, link::UsbStatus::NoDevice), Exchange(99, 7, 1035, 1)};
    for (auto e : {wrongEcho, refusedWrite, zoom}) {
        // These three were built on a clock starting at 0, while the session's first request is at
        // 1000 ms. The shift turns 40 into 1040, which the timeline shows as 0.040 s.
        e.requestNs += 1000 * kMs;
        session.exchanges.push_back(e);
    }
    const auto timeline = Timeline(session);
    struct Expected {
        const char* command;
        const char* result;
        double seconds;
    };
    const Expected expected[] = {
        {"CMD_CONNECT", "ok", 0},
        {"CMD_READ_STATUS", "refused (status 2)", 0.010},
        {"CMD_READ_STATUS", "no answer", 0.020},
        {"CMD_READ_STATUS", "device lost", 0.030},
        {"99/7", "ok", 0.035},
        {"CMD_READ_STATUS", "wrong echo", 0.040},
        {"CMD_CLEAR_FAULTS", "request stalled", 0.050},
        {"CMD_ZOOM_MOVE", "ok", 0.060},
    };
    ASSERT_EQ(timeline.size(), std::size(expected));
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        EXPECT_EQ(timeline[i].command, QLatin1String(expected[i].command)) << i;
        EXPECT_EQ(timeline[i].result, QLatin1String(expected[i].result)) << i;
        EXPECT_NEAR(timeline[i].seconds, expected[i].seconds, 1e-9) << i;
    }
    EXPECT_TRUE(timeline[7].zoom);
    EXPECT_TRUE(timeline[1].refused);
    EXPECT_TRUE(timeline[3].lost);
}

TEST(SessionFiguresOf, CountGapsLossesAndLatencyPercentiles) {
    RecordedSession session;
    // 100 answered status reads, 1 ms apart, latencies 1 .. 100 ms; then a pause of 2.5 s, a
    // refusal and an exchange that found no device.
    for (std::int64_t i = 0; i < 100; ++i) {
        // Every latency from 1 to 100 ms occurs once among the reads, so their percentiles can be
        // read off directly.
        session.exchanges.push_back(Exchange(10, 3, i, i + 1));
    }
    session.exchanges.push_back(Exchange(10, 10, 99 + 2500, 1, 1));
    session.exchanges.push_back(Failed(10, 3, 99 + 2600, link::UsbStatus::NoDevice));
    session.exchanges.push_back(Failed(10, 3, 99 + 2700, link::UsbStatus::TimedOut));
    const SessionFigures f = Figures(session);
    EXPECT_EQ(f.exchanges, 103U);
    // The two failed reads count for their command as well: 100 + 2.
    EXPECT_EQ(f.perCommand.at(QStringLiteral("CMD_READ_STATUS")), 102U);
    EXPECT_EQ(f.perCommand.at(QStringLiteral("CMD_CLEAR_FAULTS")), 1U);
    EXPECT_EQ(f.refusals, 1U);
    EXPECT_EQ(f.linkLosses, 1U) << "without openings, the exchanges that found no device";
    EXPECT_EQ(f.unanswered, 1U);
    EXPECT_EQ(f.gaps, 1U);
    // A gap runs from request to request, 2599 - 99 = 2500 ms; measured from the last read's reply
    // at 199 ms it would be 2.4 s.
    EXPECT_NEAR(f.longestGapSeconds, 2.5, 1e-9);
    EXPECT_NEAR(f.durationSeconds, 2.799, 1e-9);
    // Among the reads alone, 50 and 99 stand at ranks 50 and 99. With the refusal's 1 ms added
    // they stand at ranks 51 and 100 of 101, so both figures hold either way.
    EXPECT_NEAR(f.latencyP50Ms, 50, 1e-9);
    EXPECT_NEAR(f.latencyP99Ms, 99, 1e-9);

    // With openings recorded, each reopening of a device is one loss.
    session.openings = {{2, {}, 0}, {2, {}, 10}, {3, {}, 20}, {2, {}, 30}};
    // Device 2 is opened three times, which makes two losses, and device 3 once, which makes none.
    // The exchange that found no device is no longer counted, or this would be 3.
    EXPECT_EQ(Figures(session).linkLosses, 2U);
    EXPECT_EQ(Figures(RecordedSession{}).latencyP99Ms, 0);
}

} // namespace
} // namespace velmora::capture
