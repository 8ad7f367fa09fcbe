// CPH2DeviceFileInfo against the scripted device, on real threads: opening rules, the transfer
// procedure's waits, retries, aborts and cancellation, and Close under a running transfer.
#include "LinkTestSupport.h"
#include "link/CPH2DeviceFileInfo.h"
#include "link/LibUsbBackend.h"

#include <array>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace velmora::link {
namespace {

using test::kProduct;
using test::kVendor;
using testing::ScriptedAnswer;
using testing::ScriptedBackend;
using testing::ScriptedCandidate;

constexpr UsbDeviceIds kController{kVendor, kProduct};
// An id pair that differs from the controller's, used to fill the candidate list with devices that
// must be passed over.
constexpr UsbDeviceIds kOther{0x046D, 0xC52B};

ScriptedCandidate Candidate(UsbDeviceIds ids) {
    ScriptedCandidate c;
    c.ids = ids;
    return c;
}

// A zero-filled reply that echoes a request's category and code in its first two bytes.
std::vector<std::uint8_t> Reply(std::size_t size, std::uint8_t category, std::uint8_t code) {
    std::vector<std::uint8_t> r(size, 0);
    r[0] = category;
    r[1] = code;
    return r;
}

// The device class over a scripted device the test keeps a handle on.
struct Rig {
    // The device takes ownership of the backend, so script is a borrowed pointer, valid for as
    // long as device is.
    explicit Rig(std::vector<ScriptedCandidate> candidates) {
        auto backend = std::make_unique<ScriptedBackend>(std::move(candidates));
        script = backend.get();
        device = std::make_unique<CPH2DeviceFileInfo>(std::move(backend));
    }
    Rig() : Rig({Candidate(kController)}) {}

    // Sends a 32-byte request whose first two bytes are 10 and 3 and keeps the received length in
    // the rig. The 3072-byte buffer sets the limit that an oversized reply has to exceed.
    bool Exchange(std::size_t pair = 0) {
        std::array<std::uint8_t, 32> request{10, 3};
        std::array<std::uint8_t, 3072> reply{};
        return device->Transfer(pair, request, reply, received);
    }

    ScriptedBackend* script = nullptr;
    std::unique_ptr<CPH2DeviceFileInfo> device;
    std::size_t received = 0;
};

// --- Opening -------------------------------------------------------------------------------

struct OpenCase {
    const char* name;
    std::vector<ScriptedCandidate> candidates;
    int result;
    std::vector<std::size_t> opened; // candidate indices the device tried to open
};

// Adds the endpoint to those a candidate has by default, so the device stays usable apart from
// this one entry. A single endpoint that is not bulk is enough to have it rejected.
ScriptedCandidate WithEndpoint(UsbTransferType type) {
    auto c = Candidate(kController);
    c.endpoints.push_back({0x83, type});
    return c;
}

ScriptedCandidate Denied() {
    auto c = Candidate(kController);
    c.openResult = UsbStatus::AccessDenied;
    return c;
}

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenRules : public ::testing::TestWithParam<OpenCase> {};

// The open result, the open state and the error flag have to agree, and the list of tried indices
// shows which candidates were passed over without an open. Only the first five list entries are
// examined, so a controller in sixth place is not found.
TEST_P(OpenRules, MatchesIdsWithinFiveCandidatesAndBulkEndpointsOnly) {
    const auto& c = GetParam();
    Rig rig(c.candidates);
    EXPECT_EQ(rig.device->Open(kVendor, kProduct), c.result);
    EXPECT_EQ(rig.device->IsOpen(), c.result == 0);
    EXPECT_EQ(rig.device->ErrorReported(), c.result != 0);
    EXPECT_EQ(rig.script->OpenedIndices(), c.opened);
}

INSTANTIATE_TEST_SUITE_P(
    Device, OpenRules,
    ::testing::Values(
        OpenCase{"OnlyMatchingDevice", {Candidate(kOther), Candidate(kController)}, 0, {1}},
        OpenCase{"FifthCandidateStillExamined",
                 {Candidate(kOther), Candidate(kOther), Candidate(kOther), Candidate(kOther),
                  Candidate(kController)},
                 0,
                 {4}},
        OpenCase{"SixthCandidateNeverExamined",
                 {Candidate(kOther), Candidate(kOther), Candidate(kOther), Candidate(kOther),
                  Candidate(kOther), Candidate(kController)},
                 1,
                 {}},
        OpenCase{"NoDevice", {}, 1, {}},
        // A rejected device is tried once per attempt, and Open makes two attempts.
        OpenCase{
            "InterruptEndpointRejected", {WithEndpoint(UsbTransferType::Interrupt)}, 1, {0, 0}},
        OpenCase{
            "IsochronousEndpointRejected", {WithEndpoint(UsbTransferType::Isochronous)}, 1, {0, 0}},
        OpenCase{"AccessDenied", {Denied()}, 1, {0, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

// Open returns 1 in both situations, so LastOpenDeniedAccess is what lets a caller tell missing
// permission from a device that isn't plugged in.
TEST(Device, AccessDeniedIsDistinguishableFromAbsence) {
    Rig denied({Denied()});
    EXPECT_EQ(denied.device->Open(kVendor, kProduct), 1);
    EXPECT_TRUE(denied.device->LastOpenDeniedAccess());

    Rig absent(std::vector<ScriptedCandidate>{});
    EXPECT_EQ(absent.device->Open(kVendor, kProduct), 1);
    EXPECT_FALSE(absent.device->LastOpenDeniedAccess());
}

TEST(Device, OpenWhenOpenIsANoOp) {
    Rig rig;
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    EXPECT_EQ(rig.device->Open(kVendor, kProduct), 0);
    EXPECT_EQ(rig.script->Opens(), 1u);
}

TEST(Device, EndpointsPairInListOrderAndAMissingPairRefusesWithoutTraffic) {
    auto c = Candidate(kController);
    // One IN endpoint (0x81, top bit set) and one OUT endpoint (0x01) form pair 0 and leave
    // nothing for pair 1.
    c.endpoints = {{0x81, UsbTransferType::Bulk}, {0x01, UsbTransferType::Bulk}};
    Rig rig({c});
    rig.script->SetResponder(
        [](std::size_t, auto) { return ScriptedAnswer::Reply(Reply(32, 10, 3)); });
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    EXPECT_TRUE(rig.Exchange(0));
    EXPECT_FALSE(rig.Exchange(1));
    EXPECT_EQ(rig.script->Writes(1), 0u);
    // A request for a pair that doesn't exist must not close the device, unlike the exhausted
    // transfers tested below.
    EXPECT_TRUE(rig.device->IsOpen()) << "a missing pair is not a transfer failure";
}

TEST(Device, NothingIsSentWhileClosed) {
    Rig rig;
    EXPECT_FALSE(rig.Exchange());
    EXPECT_EQ(rig.script->Writes(0), 0u);
}

// --- The transfer procedure ------------------------------------------------------------------

struct TransferCase {
    const char* name;
    std::vector<ScriptedAnswer> answers; // one per attempt, the last one repeats
    bool result;
    // Counts attempts, since each attempt writes the request again.
    std::size_t writes;
    TransportError error;
    bool staysOpen;
};

void PrintTo(const TransferCase& c, std::ostream* os) {
    *os << c.name;
}

class TransferRules : public ::testing::TestWithParam<TransferCase> {};

// Plays one scripted answer per attempt and checks four results together: the return value, the
// number of writes, the last error and whether the device is still open. In the failing cases
// listed below the device ends up closed.
TEST_P(TransferRules, RetriesWhatIsRetryableUpToThreeWrites) {
    const auto& c = GetParam();
    Rig rig;
    std::size_t call = 0;
    rig.script->SetResponder([&](std::size_t, auto) {
        // Once the list is used up the index stays on its last entry, so a single Silence stands
        // for a device that never answers, however often it is asked.
        const auto& a = c.answers[std::min(call, c.answers.size() - 1)];
        ++call;
        return a;
    });
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    EXPECT_EQ(rig.Exchange(), c.result);
    EXPECT_EQ(rig.script->Writes(0), c.writes);
    EXPECT_EQ(rig.device->LastError(), c.error);
    EXPECT_EQ(rig.device->IsOpen(), c.staysOpen);
    EXPECT_FALSE(rig.script->InFlight()) << "every transfer is reaped before Transfer returns";
}

const auto kOk = ScriptedAnswer::Reply(Reply(32, 10, 3));

// A stall, bus error, timeout, silence, hung write or oversized reply is tried again, up to three
// writes in total. Two bus errors followed by an answer therefore succeed on write 3, and
// LastError is back to None. A vanished device or an invalid parameter ends after write 1. A reply
// after 20 ms is in time, while one after 400 ms misses the wait on each attempt. The 4000-byte
// reply does not fit the 3072-byte buffer and gives BadLength.
INSTANTIATE_TEST_SUITE_P(
    Device, TransferRules,
    ::testing::Values(
        TransferCase{"Answered", {kOk}, true, 1, TransportError::None, true},
        TransferCase{"AnsweredLate",
                     {ScriptedAnswer::Reply(Reply(32, 10, 3), std::chrono::milliseconds(20))},
                     true,
                     1,
                     TransportError::None,
                     true},
        TransferCase{"SilentControllerWrittenThreeTimes",
                     {ScriptedAnswer::Silence()},
                     false,
                     3,
                     TransportError::IoPending,
                     false},
        TransferCase{"AnswerAfterTheWaitLimitIsTooLate",
                     {ScriptedAnswer::Reply(Reply(32, 10, 3), std::chrono::milliseconds(400))},
                     false,
                     3,
                     TransportError::IoPending,
                     false},
        TransferCase{"StallThenAnswer",
                     {ScriptedAnswer::ReadError(UsbStatus::Stall), kOk},
                     true,
                     2,
                     TransportError::None,
                     true},
        TransferCase{"BusErrorTwiceThenAnswer",
                     {ScriptedAnswer::ReadError(UsbStatus::IoError),
                      ScriptedAnswer::ReadError(UsbStatus::IoError), kOk},
                     true,
                     3,
                     TransportError::None,
                     true},
        TransferCase{"StackTimeOutThreeTimes",
                     {ScriptedAnswer::ReadError(UsbStatus::TimedOut)},
                     false,
                     3,
                     TransportError::SemaphoreTimeout,
                     false},
        TransferCase{"UnpluggedIsNotRetried",
                     {ScriptedAnswer::ReadError(UsbStatus::NoDevice)},
                     false,
                     1,
                     TransportError::FileNotFound,
                     false},
        TransferCase{"WriteFailureIsNotRetriedWhenFatal",
                     {ScriptedAnswer::WriteError(UsbStatus::InvalidParam)},
                     false,
                     1,
                     TransportError::InvalidHandle,
                     false},
        TransferCase{"HungWriteCountsAsPending",
                     {ScriptedAnswer::WriteHang()},
                     false,
                     3,
                     TransportError::IoPending,
                     false},
        TransferCase{"OversizedReplyIsABadLength",
                     {ScriptedAnswer::Reply(std::vector<std::uint8_t>(4000, 10))},
                     false,
                     3,
                     TransportError::BadLength,
                     false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Device, FailedCancelEndsTheRetries) {
    Rig rig;
    rig.script->SetResponder([](std::size_t, auto) { return ScriptedAnswer::Silence(); });
    // When the wait runs out, the pending read has to be cancelled before another attempt. If that
    // cancel fails, the procedure stops after one write where plain silence would lead to three,
    // and the read must still be finished on return.
    rig.script->SetCancelFails(true);
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    EXPECT_FALSE(rig.Exchange());
    EXPECT_EQ(rig.script->Writes(0), 1u);
    EXPECT_FALSE(rig.script->InFlight());
}

TEST(Device, ReadOnlyDrainIsOneAttemptAndAlwaysSucceeds) {
    struct Case {
        const char* name;
        // A reply left in the pipe before the drain starts, or nullopt when the pipe is empty.
        std::optional<std::vector<std::uint8_t>> stale;
        std::size_t received;
    };
    for (const auto& c :
         {Case{"silent", std::nullopt, 0}, Case{"stale reply", Reply(508, 10, 3), 508}}) {
        Rig rig;
        ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
        if (c.stale) {
            rig.script->QueueStaleReply(0, *c.stale);
        }
        std::array<std::uint8_t, 3072> buffer{};
        // Starts at an impossible length so the silent case proves that it is set to 0.
        std::size_t received = 99;
        // An empty request means read only: nothing is written, one read is made, and finding
        // nothing is not an error. The device stays open in both cases, though silence after a
        // written request would have closed it.
        EXPECT_TRUE(rig.device->Transfer(0, {}, buffer, received)) << c.name;
        EXPECT_EQ(received, c.received) << c.name;
        EXPECT_EQ(rig.script->Reads(0), 1u) << c.name;
        EXPECT_EQ(rig.script->Writes(0), 0u) << c.name;
        EXPECT_TRUE(rig.device->IsOpen()) << c.name;
    }
}

// --- Abort and Close from another thread ------------------------------------------------------

// Starts a transfer on a silent pair on another thread and returns once its read is pending.
std::future<bool> StartSilentTransfer(Rig& rig, std::size_t pair) {
    auto result = std::async(std::launch::async, [&rig, pair] {
        std::array<std::uint8_t, 32> request{10, 3};
        std::array<std::uint8_t, 3072> reply{};
        std::size_t received = 0;
        return rig.device->Transfer(pair, request, reply, received);
    });
    // Without this wait, the abort or close could come before the transfer has begun, and the test
    // would not reach the pending read. It is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(test::WaitUntil([&] { return rig.script->Reads(pair) >= 1; }));
    return result;
}

TEST(Device, AbortEndsAPendingReadAtOnceAndKeepsTheDeviceOpen) {
    Rig rig;
    rig.script->SetResponder([](std::size_t, auto) { return ScriptedAnswer::Silence(); });
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    auto transfer = StartSilentTransfer(rig, 0);
    // The argument false restricts the abort to pair 0, the pair this transfer uses.
    rig.device->Abort(false);
    EXPECT_FALSE(transfer.get());
    EXPECT_EQ(rig.device->LastError(), TransportError::Cancelled);
    EXPECT_EQ(rig.script->Writes(0), 1u) << "a cancelled transfer is not retried";
    EXPECT_TRUE(rig.device->IsOpen());
    EXPECT_FALSE(rig.script->InFlight());
}

TEST(Device, AbortStaysSetUntilTheNextOpenAndPairZeroOnlyUnlessAllPairs) {
    Rig rig;
    rig.script->SetResponder(
        [](std::size_t, auto) { return ScriptedAnswer::Reply(Reply(32, 10, 3)); });
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    // Aborts with nothing running. The event stays set, so it hits a later transfer on pair 0 as
    // soon as that one has to wait.
    rig.device->Abort(false);
    EXPECT_TRUE(rig.Exchange(1)) << "Abort(false) leaves pair 1 alone";
    // The reply arrives at once, so only a pending wait could see the abort.
    rig.script->SetResponder([](std::size_t, auto) {
        // A delay of 10 ms makes the read wait, and the abort left over from above then ends it,
        // although the reply would have come in time.
        return ScriptedAnswer::Reply(Reply(32, 10, 3), std::chrono::milliseconds(10));
    });
    EXPECT_FALSE(rig.Exchange(0));
    EXPECT_EQ(rig.device->LastError(), TransportError::Cancelled);
    // Closing and reopening is what clears the abort; without it, a waiting transfer on pair 0
    // would go on being cancelled.
    rig.device->Close();
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    EXPECT_TRUE(rig.Exchange(0)) << "a fresh opening resets the abort events";
}

TEST(Device, CloseWaitsForARunningTransferBeforeReleasingTheDevice) {
    Rig rig;
    rig.script->SetResponder([](std::size_t, auto) { return ScriptedAnswer::Silence(); });
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    // One transfer on each pair, so Close has to end and wait for both before it lets go of the
    // backend.
    auto onPair0 = StartSilentTransfer(rig, 0);
    auto onPair1 = StartSilentTransfer(rig, 1);
    rig.device->Close();
    // Checked before the futures are collected. Calling get() first would itself wait for the
    // transfers and hide a Close that returned too early.
    EXPECT_FALSE(rig.script->InFlight()) << "the backend was released under a transfer";
    EXPECT_FALSE(onPair0.get());
    EXPECT_FALSE(onPair1.get());
    EXPECT_FALSE(rig.device->IsOpen());
    EXPECT_EQ(rig.script->Closes(), 1u);
}

TEST(Device, ConcurrentTransfersOnOnePairNeverGetEachOthersReplies) {
    Rig rig;
    // The reply carries the request's tag; an interleaved exchange would hand one thread the
    // other's reply.
    rig.script->SetResponder([](std::size_t, std::span<const std::uint8_t> request) {
        // Copies request bytes 4 to 7 into the reply, which brings back the thread's tag and its
        // counter. The 200 microsecond delay keeps each exchange open long enough for the other
        // thread to push in between if the pair were not locked.
        auto reply = Reply(32, request[0], request[1]);
        std::copy_n(request.begin() + 4, 4, reply.begin() + 4);
        return ScriptedAnswer::Reply(reply, std::chrono::microseconds(200));
    });
    ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
    // Atomic because both workers count into it.
    std::atomic<int> mismatches{0};
    auto worker = [&](std::uint8_t tag) {
        // Each thread makes 50 exchanges. Comparing tag and counter also catches a thread that
        // receives its own earlier reply, not just the other thread's.
        for (std::uint8_t i = 0; i < 50; ++i) {
            std::array<std::uint8_t, 32> request{10, 3, 0, 0, tag, i};
            std::array<std::uint8_t, 3072> reply{};
            std::size_t received = 0;
            EXPECT_TRUE(rig.device->Transfer(0, request, reply, received));
            if (reply[4] != tag || reply[5] != i) {
                mismatches.fetch_add(1);
            }
        }
    };
    std::thread a(worker, std::uint8_t{1});
    std::thread b(worker, std::uint8_t{2});
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// --- The error box ---------------------------------------------------------------------------

class RecordingReporter : public TransferErrorReporter {
public:
    void ReportTransferError(const QString& caption, const QString& text) override {
        const std::lock_guard lock(mutex);
        reports.emplace_back(caption, text);
    }
    std::mutex mutex;
    std::vector<std::pair<QString, QString>> reports;
};

TEST(Device, ErrorBoxOnlyForRealFailuresAndOnlyWhenShown) {
    struct Case {
        const char* name;
        bool show;
        ScriptedAnswer answer;
        // Whether to cancel the transfer from the test thread while it waits, rather than let it
        // fail by itself.
        bool abort;
        std::size_t boxes;
    };
    const std::vector<Case> cases{
        {"shown", true, ScriptedAnswer::ReadError(UsbStatus::NoDevice), false, 1},
        {"switched off", false, ScriptedAnswer::ReadError(UsbStatus::NoDevice), false, 0},
        {"cancelled", true, ScriptedAnswer::Silence(), true, 0},
    };
    for (const auto& c : cases) {
        Rig rig;
        RecordingReporter reporter;
        rig.device->SetErrorReporter(&reporter);
        rig.device->SetShowErrors(c.show);
        rig.script->SetResponder([&](std::size_t, auto) { return c.answer; });
        ASSERT_EQ(rig.device->Open(kVendor, kProduct), 0);
        if (c.abort) {
            // The transfer has to run on another thread here, since it blocks on a silent device
            // until Abort ends it.
            auto t = StartSilentTransfer(rig, 0);
            rig.device->Abort(true);
            t.get();
        } else {
            rig.Exchange();
        }
        // The transfer has finished on both paths, either on this thread or through get(), so the
        // list can be read without taking the lock.
        EXPECT_EQ(reporter.reports.size(), c.boxes) << c.name;
    }
}

TEST(Device, ErrorBoxTextNamesPairRequestAndError) {
    // The pair number appears after "EP", the request letter after "failed:", and the error's own
    // text closes the message with a CR LF. The checks leave the part after the letter open.
    const QString text = FormatTransferError(1, 'M', TransportError::IoPending);
    EXPECT_TRUE(text.startsWith("DUDivara EP1\nError: A USB Error has occurred."))
        << text.toStdString();
    EXPECT_TRUE(text.contains(" failed: M, ")) << text.toStdString();
    EXPECT_TRUE(
        text.endsWith(QString::fromUtf8(ErrorText(TransportError::IoPending).data()) + "\r\n"));
}

TEST(Device, EveryUsbOutcomeMapsOntoACodeWithText) {
    // Walks the enum by number, which requires its values to run from 0 without gaps and Other to
    // stay last. A status added after Other would not be covered.
    for (int s = 0; s <= static_cast<int>(UsbStatus::Other); ++s) {
        const auto error = ErrorFromUsbStatus(static_cast<UsbStatus>(s));
        EXPECT_NE(ErrorText(error), "Unknown error.") << s;
        // None must result from Ok and from nothing else; otherwise a failed transfer would look
        // like a success.
        EXPECT_EQ(error == TransportError::None, s == static_cast<int>(UsbStatus::Ok)) << s;
    }
    EXPECT_NE(ErrorFromUsbStatus(UsbStatus::Cancelled), TransportError::Cancelled)
        << "only the abort event means a cancel the caller asked for";
}

} // namespace
} // namespace velmora::link

namespace velmora::link {
namespace {

// The real backend on a machine without the controller: opening fails quietly and at once, and
// the backend's event thread starts and stops cleanly.
TEST(LibUsb, AbsentControllerFailsToOpenQuietly) {
    // Uses the real USB library instead of the script, so the test needs no hardware but does need
    // the library to start up.
    auto backend = std::make_unique<LibUsbBackend>();
    CPH2DeviceFileInfo device(std::move(backend));
    // A vendor/product pair no real device uses.
    EXPECT_EQ(device.Open(0xFFFF, 0xFFFE), 1);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.LastOpenDeniedAccess());
    std::array<std::uint8_t, 32> request{10, 3};
    std::array<std::uint8_t, 508> reply{};
    std::size_t received = 0;
    // A device that failed to open must refuse the transfer in the same way as one that was never
    // opened.
    EXPECT_FALSE(device.Transfer(0, request, reply, received));
}

} // namespace
} // namespace velmora::link
