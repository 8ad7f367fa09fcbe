// Every command builder against a controller that checks check words: the request bytes it
// sends, its accept rule, what it publishes, and the special cases of individual commands.
#include "link/Commands.h"

#include "LinkTestSupport.h"
#include "link/CheckWord.h"
#include "link/ControllerMessages.h"

#include <QtEndian>
#include <array>
#include <functional>
#include <gtest/gtest.h>

namespace velmora::link {
namespace {

using testing::ScriptedAnswer;

// Records handed to the builders: every byte 0x5A, so they stand out in the request.
template <std::size_t N> std::span<const std::uint8_t, N> Record() {
    // Static, so the returned span stays valid after the function ends. Each N has its own array,
    // shared by the calls that ask for that size.
    static const auto bytes = [] {
        std::array<std::uint8_t, N> a{};
        a.fill(0x5A);
        return a;
    }();
    return bytes;
}

// A throwaway destination for commands that copy their reply out. The span has a fixed extent, so
// a case whose N differs from the builder's parameter does not compile. The Sink must outlive the
// call, which is why each lambda keeps it as a local.
template <std::size_t N> struct Sink {
    std::array<std::uint8_t, N> bytes{};
    std::span<std::uint8_t, N> Span() { return bytes; }
};

// How a command judges the reply. With Status0 a nonzero status byte makes the call fail; with
// Echo the call succeeds whatever the status says; with None the call reports success even when
// nothing was sent.
enum class Rule { Status0, Echo, None };

// Bytes a request must carry: length bytes from offset, each equal to value.
struct Fill {
    std::size_t offset;
    std::size_t length;
    std::uint8_t value;
};

struct CommandCase {
    const char* name;
    // Runs one builder with fixed arguments and passes its result on. The same case is run against
    // a connected, a refusing and an unconnected link, so the lambda must not keep state between
    // calls.
    std::function<bool(LinkContext&)> call;
    std::uint8_t category;
    std::uint8_t code;
    std::size_t size;
    std::vector<Fill> bytes; // every other byte from 2 to size - 5 must be 0
    Rule rule;
    int message = 0; // published message, 0 when none
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of a dump of the object.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// One row per command variant, in field order: name, call, category, code, request size, nonzero
// bytes, accept rule, published message. A new command needs only a row here to run through the
// EveryCommand tests. The bytes list must name each nonzero payload byte, because the layout test
// compares the rest with 0.
std::vector<CommandCase> AllCommands() {
    using L = LinkContext;
    return {
        {"READ_VERSIONS",
         [](L& l) {
             Sink<508> s;
             return CMD_READ_VERSIONS(l, s.Span());
         },
         10,
         1,
         32,
         {},
         Rule::Echo},
        {"READ_STATUS_publish",
         [](L& l) { return CMD_READ_STATUS(l); },
         10,
         3,
         32,
         {},
         Rule::Echo,
         WM_CTRL_STATUS},
        {"READ_STATUS_copy",
         [](L& l) {
             // Given a destination, the same command copies the record out and posts no message,
             // so this row leaves the message at 0 while the publishing row names one.
             Sink<508> s;
             return CMD_READ_STATUS(l, s.Span());
         },
         10,
         3,
         32,
         {},
         Rule::Echo},
        {"CLEAR_FAULTS",
         [](L& l) { return CMD_CLEAR_FAULTS(l); },
         10,
         10,
         32,
         {{11, 1, 0x80}},
         Rule::Status0},
        {"RESET_ZB_USB",
         [](L& l) { return CMD_RESET_ZB_USB(l); },
         10,
         11,
         32,
         {{7, 1, 1}},
         Rule::Status0},
        {"READ_SN_MODEL",
         [](L& l) {
             Sink<116> s;
             return CMD_READ_SN_MODEL(l, s.Span());
         },
         10,
         30,
         32,
         {},
         Rule::Status0},
        {"WRITE_SN_MODEL",
         [](L& l) { return CMD_WRITE_SN_MODEL(l, Record<124>()); },
         10,
         31,
         508,
         {{4, 124, 0x5A}},
         Rule::Status0},
        {"WRITE_SN_MODEL_erase",
         [](L& l) { return CMD_WRITE_SN_MODEL(l, std::nullopt); },
         10,
         31,
         508,
         {{2, 1, 1}},
         Rule::Status0},
        {"FLASH_SN_MODEL",
         [](L& l) { return CMD_FLASH_SN_MODEL(l); },
         10,
         33,
         32,
         {},
         Rule::Status0},
        {"ERASE_USER",
         [](L& l) { return CMD_ERASE_USER(l); },
         10,
         62,
         32,
         {{2, 1, 1}},
         Rule::Status0},
        {"FW_UPGRADE_BEGIN",
         [](L& l) {
             std::uint8_t s = 0;
             // Each argument repeats one byte, so four equal bytes are expected at offsets 4 and
             // 8. This row therefore checks the position of the two words but not their byte
             // order.
             return CMD_FW_UPGRADE_BEGIN(l, 0x01010101, 0x02020202, s);
         },
         10,
         91,
         32,
         {{4, 4, 1}, {8, 4, 2}},
         Rule::Echo},
        {"FW_COMPONENT_BEGIN",
         [](L& l) { return CMD_FW_COMPONENT_BEGIN(l, Record<20>()); },
         10,
         92,
         32,
         {{4, 20, 0x5A}},
         Rule::Status0},
        {"FW_COMPONENT_DATA",
         [](L& l) {
             std::uint8_t s = 0;
             return CMD_FW_COMPONENT_DATA(l, Record<512>(), s);
         },
         10,
         93,
         1020,
         {{4, 512, 0x5A}},
         Rule::Status0},
        {"SET_CONTROL_MODE",
         [](L& l) {
             // Three modes go to bytes 4, 5 and 6. Position is sent as 2 and Velocity as 1, hence
             // the expected 2, 1, 2. Using Velocity in the middle exposes a wrong axis order.
             return CMD_SET_CONTROL_MODE(
                 l, {ControlMode::Position, ControlMode::Velocity, ControlMode::Position});
         },
         11,
         0,
         508,
         {{2, 1, 1}, {4, 1, 2}, {5, 1, 1}, {6, 1, 2}},
         Rule::Status0},
        {"SET_MOTION_LIMITS",
         [](L& l) { return CMD_SET_MOTION_LIMITS(l, Record<64>()); },
         11,
         1,
         508,
         {{2, 1, 1}, {4, 64, 0x5A}},
         Rule::Status0},
        {"STOP_ALL", [](L& l) { return CMD_STOP_ALL(l); }, 11, 2, 32, {}, Rule::Status0},
        {"MOVE",
         [](L& l) { return CMD_MOVE(l, Record<132>()); },
         11,
         3,
         508,
         {{4, 132, 0x5A}},
         Rule::Status0},
        // 1.0f = 0x3F800000, -2.0f = 0xC0000000, 0.5f = 0x3F000000, little-endian.
        {"JOG",
         [](L& l) {
             // The selector 5 lands in byte 4 and the three floats start at 12, 16 and 20. For
             // 1.0f the bytes are 00 00 80 3F, so offsets 14 and 15 are nonzero; -2.0f leaves only
             // C0 at 19 and 0.5f only 3F at 23. The 64-byte record follows from 36.
             return CMD_JOG(l, 5, {1.0f, -2.0f, 0.5f}, Record<64>());
         },
         11,
         4,
         508,
         {{4, 1, 5}, {14, 1, 0x80}, {15, 1, 0x3F}, {19, 1, 0xC0}, {23, 1, 0x3F}, {36, 64, 0x5A}},
         Rule::Status0},
        {"VOLUME_ROUTINE",
         [](L& l) { return CMD_VOLUME_ROUTINE(l, VolumeRoutine::Find); },
         11,
         10,
         32,
         {{2, 1, 2}},
         Rule::Status0},
        {"READ_VOLUME",
         [](L& l) { return CMD_READ_VOLUME(l); },
         11,
         15,
         32,
         {},
         Rule::Status0,
         WM_CTRL_VOLUME},
        {"ERASE_VOLUME",
         [](L& l) { return CMD_ERASE_VOLUME(l); },
         11,
         16,
         508,
         {{2, 1, 1}},
         Rule::Status0},
        {"READ_INDEX_COUNT",
         [](L& l) { return CMD_READ_INDEX_COUNT(l); },
         11,
         19,
         32,
         {},
         Rule::Status0,
         WM_CTRL_INDEX_COUNT},
        {"READ_LEAD_CAL",
         [](L& l) { return CMD_READ_LEAD_CAL(l); },
         11,
         20,
         32,
         {},
         Rule::Status0,
         WM_CTRL_LEAD_CAL},
        {"READ_AXIS_TUNING",
         [](L& l) {
             Sink<384> s;
             return CMD_READ_AXIS_TUNING(l, s.Span());
         },
         11,
         30,
         32,
         {},
         Rule::Status0},
        {"WRITE_AXIS_TUNING",
         [](L& l) { return CMD_WRITE_AXIS_TUNING(l, Record<392>()); },
         11,
         31,
         508,
         {{4, 392, 0x5A}},
         Rule::Status0},
        {"READ_AXIS_DEFINE",
         [](L& l) {
             Sink<384> s;
             return CMD_READ_AXIS_DEFINE(l, s.Span());
         },
         11,
         32,
         32,
         {},
         Rule::Status0},
        {"WRITE_AXIS_DEFINE",
         [](L& l) { return CMD_WRITE_AXIS_DEFINE(l, Record<392>()); },
         11,
         33,
         508,
         {{4, 392, 0x5A}},
         Rule::Status0},
        {"RELOAD_CONFIG", [](L& l) { return CMD_RELOAD_CONFIG(l); }, 11, 34, 32, {}, Rule::Status0},
        {"FLASH_AXIS_PARAMS",
         [](L& l) { return CMD_FLASH_AXIS_PARAMS(l, AxisParamsFlash::EraseTuning); },
         11,
         35,
         32,
         {{2, 1, 3}},
         Rule::Status0},
        {"READ_AXIS_FEEDBACK",
         [](L& l) { return CMD_READ_AXIS_FEEDBACK(l); },
         11,
         38,
         32,
         {},
         Rule::Status0,
         WM_CTRL_AXIS_FEEDBACK},
        {"ZOOM_STOP", [](L& l) { return CMD_ZOOM_STOP(l); }, 11, 40, 32, {}, Rule::Status0},
        {"ZOOM_MOVE",
         [](L& l) { return CMD_ZOOM_MOVE(l, 1.0f, 0.5f); },
         11,
         41,
         508,
         {{6, 1, 0x80}, {7, 1, 0x3F}, {11, 1, 0x3F}},
         Rule::Status0},
        {"ZOOM_FIND_RANGE",
         [](L& l) { return CMD_ZOOM_FIND_RANGE(l); },
         11,
         42,
         32,
         {{2, 1, 1}},
         Rule::Status0},
        {"ZOOM_RANGE_STEP",
         [](L& l) { return CMD_ZOOM_RANGE_STEP(l); },
         11,
         50,
         32,
         {},
         Rule::Status0},
        {"ZOOM_READ_PARAMS",
         [](L& l) { return CMD_ZOOM_READ_PARAMS(l); },
         11,
         51,
         32,
         {},
         Rule::Status0,
         WM_CTRL_ZOOM_PARAMS},
        {"ZOOM_WRITE_PARAMS",
         [](L& l) { return CMD_ZOOM_WRITE_PARAMS(l, Record<72>()); },
         11,
         52,
         508,
         {{4, 72, 0x5A}},
         Rule::Status0},
        {"ZOOM_LOAD_PARAMS",
         [](L& l) { return CMD_ZOOM_LOAD_PARAMS(l); },
         11,
         53,
         32,
         {},
         Rule::Status0},
        {"ZOOM_SAVE_PARAMS",
         [](L& l) { return CMD_ZOOM_SAVE_PARAMS(l); },
         11,
         54,
         32,
         {},
         Rule::Status0},
        {"READ_SYNC_SETTINGS_publish",
         [](L& l) { return CMD_READ_SYNC_SETTINGS(l); },
         12,
         30,
         32,
         {},
         Rule::Status0,
         WM_CTRL_SYNC_SETTINGS},
        {"READ_SYNC_SETTINGS_copy",
         [](L& l) {
             Sink<64> s;
             return CMD_READ_SYNC_SETTINGS(l, s.Span());
         },
         12,
         30,
         32,
         {},
         Rule::Status0},
        {"WRITE_SYNC_SETTINGS",
         [](L& l) { return CMD_WRITE_SYNC_SETTINGS(l, Record<64>()); },
         12,
         31,
         508,
         {{4, 64, 0x5A}},
         Rule::Status0},
        {"PROBE_SIGNAL",
         [](L& l) { return CMD_PROBE_SIGNAL(l, kProbePpoffOn); },
         12,
         40,
         32,
         {{4, 1, 0x02}, {5, 1, 0x10}},
         Rule::Status0},
        {"SET_LIGHTS_two",
         [](L& l) {
             // Values are packed as little-endian words from offset 5, directly after the header
             // bytes and without alignment. The first fills bytes 5 to 8 with 7; the second puts 9
             // in byte 9 and leaves 10 to 12 zero. Byte 2 carries the call's second argument, not
             // the number of values, as the forty-value row shows by expecting 1 there.
             const std::array<std::uint32_t, 2> v{0x07070707, 0x09};
             return CMD_SET_LIGHTS(l, 2, v);
         },
         12,
         51,
         508,
         {{2, 1, 2}, {5, 4, 7}, {9, 1, 9}},
         Rule::None},
        {"SET_LIGHTS_forty",
         [](L& l) {
             // Forty is the largest count accepted: 40 * 4 = 160 bytes, filling offsets 5 to 164.
             // One value more is refused, which a test further down covers.
             std::array<std::uint32_t, 40> v{};
             v.fill(0x06060606);
             return CMD_SET_LIGHTS(l, 1, v);
         },
         12,
         51,
         508,
         {{2, 1, 1}, {5, 160, 6}},
         Rule::None},
        {"LIGHT_CYCLE_ON", [](L& l) { return CMD_LIGHT_CYCLE_ON(l); }, 12, 53, 32, {}, Rule::Echo},
        {"LIGHT_CYCLE_OFF",
         [](L& l) { return CMD_LIGHT_CYCLE_OFF(l); },
         12,
         54,
         32,
         {},
         Rule::Echo},
        {"READ_LIGHT_MODULES",
         [](L& l) {
             Sink<508> s;
             return CMD_READ_LIGHT_MODULES(l, 3, s.Span());
         },
         12,
         56,
         32,
         {{2, 1, 3}},
         Rule::Echo},
        {"READ_TEMP_SENSORS",
         [](L& l) { return CMD_READ_TEMP_SENSORS(l); },
         12,
         70,
         32,
         {},
         Rule::Status0,
         WM_CTRL_TEMP_SENSORS},
        {"READ_TRIGGER_RECORDS",
         [](L& l) {
             // Category 13 requests travel on endpoint pair 1, unlike the other categories, so the
             // write count for this row is taken from that pair.
             std::uint32_t n = 0;
             Sink<1920> s;
             return CMD_READ_TRIGGER_RECORDS(l, n, s.Span());
         },
         13,
         10,
         32,
         {},
         Rule::Status0},
        {"READ_LOG_TEXT",
         [](L& l) {
             std::string t;
             return CMD_READ_LOG_TEXT(l, t);
         },
         13,
         20,
         32,
         {},
         Rule::Status0},
        {"READ_PLATEN",
         [](L& l) {
             Sink<508> s;
             // The selector goes to byte 3, not byte 2, with Tuning sent as 1. The tuning write
             // below carries the same 1 in that place.
             return CMD_READ_PLATEN(l, PlatenSelector::Tuning, s.Span());
         },
         14,
         10,
         32,
         {{3, 1, 1}},
         Rule::Status0},
        {"WRITE_PLATEN_TUNING",
         [](L& l) { return CMD_WRITE_PLATEN_TUNING(l, Record<26>()); },
         14,
         11,
         508,
         {{3, 1, 1}, {4, 26, 0x5A}},
         Rule::Status0},
        {"PLATEN_ACTION",
         [](L& l) { return CMD_PLATEN_ACTION(l, PlatenAction::BackOff); },
         14,
         12,
         508,
         {{4, 1, 2}},
         Rule::Status0},
        {"WRITE_PLATEN_CONFIG",
         [](L& l) { return CMD_WRITE_PLATEN_CONFIG(l, Record<98>()); },
         14,
         13,
         508,
         {{4, 98, 0x5A}},
         Rule::Status0},
        {"READ_ACCESSORY",
         [](L& l) {
             Sink<252> s;
             return CMD_READ_ACCESSORY(l, s.Span());
         },
         14,
         30,
         32,
         {},
         Rule::Status0},
        {"WRITE_ACCESSORY",
         [](L& l) { return CMD_WRITE_ACCESSORY(l, Record<260>()); },
         14,
         31,
         508,
         {{4, 260, 0x5A}},
         Rule::Status0},
        {"ERASE_ACCESSORY",
         [](L& l) { return CMD_ERASE_ACCESSORY(l); },
         14,
         33,
         32,
         {{2, 1, 1}},
         Rule::Status0},
    };
}

// A link that has been through the connect handshake with the fake controller.
class Connected {
public:
    // The raw script pointer is taken before the backend is moved into the link, because the
    // unique_ptr is empty afterwards. The link then owns the device, so script may be used only
    // while link exists.
    Connected() {
        auto backend = test::MakeDevice();
        script = backend.get();
        controller = std::make_unique<test::FakeController>(*script);
        link = std::make_unique<LinkContext>(std::move(backend), test::kVendor, test::kProduct);
        link->SetTarget(&sink);
    }

    // Does by hand what brings a link up: open the device, mark it connected, exchange the connect
    // request, derive the connection value from the reply, then mark the handshake as done.
    // Returns false at the first step that fails, leaving the earlier steps in effect.
    bool Connect() {
        if (link->device.Open(test::kVendor, test::kProduct) != 0) {
            return false;
        }
        link->connected.store(1);
        std::array<std::uint8_t, kLongReplySize> reply{};
        if (!CMD_CONNECT(*link, reply)) {
            return false;
        }
        // The value comes from two little-endian words at reply offsets 12 and 16. It is stored
        // before handshaken is set, so a command that passes the handshake gate is stamped with
        // the new value rather than the old one.
        link->connectionValue.store(
            ConnectionValueFrom(qFromLittleEndian<std::uint32_t>(reply.data() + 12),
                                qFromLittleEndian<std::uint32_t>(reply.data() + 16)));
        link->handshaken.store(true);
        return true;
    }

    // Returns a copy of the newest request the controller received, or an empty vector when there
    // was none. Callers check the size before indexing into it.
    std::vector<std::uint8_t> LastRequest() const {
        const auto all = controller->Requests();
        return all.empty() ? std::vector<std::uint8_t>{} : all.back();
    }

    // Declared before link so that it is destroyed after it: members go in reverse order, and the
    // link holds a pointer to this sink as its message target.
    test::MessageSink sink;
    testing::ScriptedBackend* script = nullptr;
    std::unique_ptr<test::FakeController> controller;
    std::unique_ptr<LinkContext> link;
};

class EveryCommand : public ::testing::TestWithParam<CommandCase> {};

// Compares the request byte by byte with an image built from the case, and verifies the check word
// against the value agreed during the connect exchange.
TEST_P(EveryCommand, SendsItsLayoutZeroFilledAndStamped) {
    const auto& c = GetParam();
    Connected rig;
    ASSERT_TRUE(rig.Connect());
    const std::size_t pair = c.category == 13 ? 1 : 0;
    // The connect request has already been written on pair 0, so the test counts from here instead
    // of from zero.
    const std::size_t writesBefore = rig.script->Writes(pair);
    EXPECT_TRUE(c.call(*rig.link));
    const auto request = rig.LastRequest();
    ASSERT_EQ(request.size(), c.size);
    EXPECT_EQ(request[0], c.category);
    EXPECT_EQ(request[1], c.code);
    EXPECT_TRUE(HasValidCheckWord(request, rig.link->connectionValue.load()));
    EXPECT_EQ(rig.controller->BadCheckWords(), 0);
    // Start from zeros and lay the case's fills on top. Stray data left in a request buffer then
    // fails the comparison with its offset, rather than going unnoticed.
    std::vector<std::uint8_t> expected(c.size, 0);
    for (const auto& f : c.bytes) {
        std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(f.offset), f.length, f.value);
    }
    // Bytes 0 and 1 are the category and code checked above, and the last four are the check word.
    // For a 32-byte request this leaves offsets 2 to 27.
    for (std::size_t i = 2; i < c.size - 4; ++i) {
        EXPECT_EQ(request[i], expected[i]) << "offset " << i;
    }
    // Exactly one more write shows that the command was neither split nor repeated when the
    // controller answered normally.
    EXPECT_EQ(rig.script->Writes(pair), writesBefore + 1);
}

TEST_P(EveryCommand, RefusedReplyFollowsTheAcceptRuleAndIsNeverPublished) {
    const auto& c = GetParam();
    Connected rig;
    ASSERT_TRUE(rig.Connect());
    // Any nonzero status is a refusal under Status0. The reply still arrives and echoes its
    // category and code, so Echo commands must return true here.
    rig.controller->SetStatus(c.category, c.code, 7);
    EXPECT_EQ(c.call(*rig.link), c.rule != Rule::Status0);
    // Published messages are delivered through the event loop, so it has to run for a while before
    // an empty sink proves anything.
    test::Pump(std::chrono::milliseconds(20));
    // Limited to Status0, since an Echo command that publishes, such as the status read, still
    // posts its reply with a nonzero status.
    if (c.rule == Rule::Status0) {
        EXPECT_TRUE(rig.sink.Messages().empty());
    }
    EXPECT_EQ(rig.link->connected.load(), 1u) << "a refusal leaves the link up";
}

TEST_P(EveryCommand, AcceptedReplyIsPublishedOnlyWhereTheCommandPublishes) {
    const auto& c = GetParam();
    Connected rig;
    ASSERT_TRUE(rig.Connect());
    // The call must succeed first; otherwise an empty sink would also be the outcome of a command
    // that failed.
    ASSERT_TRUE(c.call(*rig.link));
    test::Pump(std::chrono::milliseconds(20));
    if (c.message == 0) {
        EXPECT_TRUE(rig.sink.Messages().empty());
        return;
    }
    ASSERT_EQ(rig.sink.Messages().size(), 1u);
    EXPECT_EQ(rig.sink.Messages()[0].type, c.message);
    // The message carries the whole reply, header included, so its size equals the full reply size
    // for this category and code.
    EXPECT_EQ(rig.sink.Messages()[0].reply.size(),
              test::FakeController::ReplySizeOf(c.category, c.code));
}

TEST_P(EveryCommand, NothingIsSentWhileDisconnected) {
    const auto& c = GetParam();
    Connected rig;
    // Opens the device directly instead of through Connect, so both the connected and the
    // handshaken flag stay unset.
    ASSERT_EQ(rig.link->device.Open(test::kVendor, test::kProduct), 0); // open, not connected
    EXPECT_EQ(c.call(*rig.link), c.rule == Rule::None) << "only fire-and-forget reports success";
    EXPECT_TRUE(rig.controller->Requests().empty());
    test::Pump(std::chrono::milliseconds(10));
    EXPECT_TRUE(rig.sink.Messages().empty());
}

// The link thread has opened the device but the connect reply has not set the connection value
// yet: a request stamped now would carry the old value, and a read accepted by its echo alone
// would take the controller's refusal of it for an answer.
TEST_P(EveryCommand, NothingIsSentBeforeTheHandshake) {
    const auto& c = GetParam();
    Connected rig;
    ASSERT_EQ(rig.link->device.Open(test::kVendor, test::kProduct), 0);
    // Sets only the first of the two flags. A command that looked at connected alone would send
    // here, so this case shows that handshaken is needed as well.
    rig.link->connected.store(1);
    EXPECT_EQ(c.call(*rig.link), c.rule == Rule::None) << "only fire-and-forget reports success";
    EXPECT_TRUE(rig.controller->Requests().empty());
    EXPECT_EQ(rig.controller->BadCheckWords(), 0);
}

// The case name becomes part of the test name, so it must be unique within the suite and consist
// of letters, digits and underscores. That is why variants of one command carry suffixes such as
// _copy.
INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::ValuesIn(AllCommands()),
                         [](const auto& param) { return std::string(param.param.name); });

// --- Special cases of single commands --------------------------------------------------------

class Special : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies may rely on a completed
    // handshake.
    void SetUp() override { ASSERT_TRUE(rig_.Connect()); }

    // Answers category/code with a reply whose payload the test writes.
    void Answer(std::uint8_t category, std::uint8_t code,
                std::function<void(std::vector<std::uint8_t>&)> fill) {
        // Captures by value because the handler runs later, during the command, when Answer's
        // parameters are gone. Calling Answer again for the same category and code replaces the
        // handler, which the loops below use to change the reply for each case.
        rig_.controller->Override(category, code, [=](std::span<const std::uint8_t>) {
            std::vector<std::uint8_t> reply(test::FakeController::ReplySizeOf(category, code), 0);
            reply[0] = category;
            reply[1] = code;
            fill(reply);
            return ScriptedAnswer::Reply(reply);
        });
    }

    Connected rig_;
};

TEST_F(Special, TriggerCountIsClampedToFortyAndAllRecordsAreCopied) {
    struct Case {
        std::uint32_t claimed;
        std::uint32_t count;
    };
    // 55 is clamped to 40, 40 is the limit itself, and 3 passes unchanged. 0xFFFFFFFF would be -1
    // in a signed comparison and slip under the limit, so it checks that the clamp works on
    // unsigned numbers.
    for (const auto c : {Case{55, 40}, Case{40, 40}, Case{3, 3}, Case{0xFFFFFFFF, 40}}) {
        Answer(13, 10, [&](auto& reply) {
            qToLittleEndian<std::uint32_t>(c.claimed, reply.data() + 4);
            reply[8] = 0xA1;
            // The records start at reply offset 8 and take 1920 bytes, 48 for each of 40. Marking
            // the first and last byte shows that the full block is copied even when the claimed
            // count is 3.
            reply[8 + 1919] = 0xB2;
        });
        std::uint32_t count = 0;
        std::array<std::uint8_t, 1920> records{};
        ASSERT_TRUE(CMD_READ_TRIGGER_RECORDS(*rig_.link, count, records));
        EXPECT_EQ(count, c.count) << c.claimed;
        EXPECT_EQ(records.front(), 0xA1);
        EXPECT_EQ(records.back(), 0xB2);
    }
}

TEST_F(Special, LogTextEndsAtItsTerminatorOrAfter256Bytes) {
    struct Case {
        const char* name;
        std::string payload;
        std::string expected;
    };
    // Exactly the longest text returned. With "tail" appended the payload has no zero within its
    // first 256 bytes, so the result must be cut there and drop the tail.
    const std::string full(256, 'x');
    for (const auto& c : {Case{"empty", "", ""}, Case{"terminated", "axis X homed", "axis X homed"},
                          Case{"unterminated", full + "tail", full}}) {
        Answer(13, 20, [&](auto& reply) {
            std::copy_n(c.payload.begin(), std::min<std::size_t>(c.payload.size(), 500),
                        reply.begin() + 4);
        });
        // Starts with old content so that the empty case proves the string is replaced and not
        // merely left alone.
        std::string text = "stale";
        ASSERT_TRUE(CMD_READ_LOG_TEXT(*rig_.link, text)) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST_F(Special, FirmwareDataAcceptsTheLastChunkMarker) {
    struct Case {
        std::uint8_t status;
        bool accepted;
    };
    // Pairs each accepted status, 0 and 240, with the number just above it. This shows that 240 is
    // matched exactly and not as the start of a range.
    for (const auto c : {Case{0, true}, Case{240, true}, Case{1, false}, Case{241, false}}) {
        rig_.controller->SetStatus(10, 93, c.status);
        // Preset to a value none of the cases use, so the comparison below proves the status was
        // written, also when the call returns false.
        std::uint8_t status = 0xFF;
        EXPECT_EQ(CMD_FW_COMPONENT_DATA(*rig_.link, Record<512>(), status), c.accepted)
            << int{c.status};
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(Special, UpgradeBeginHandsTheStatusToTheCaller) {
    rig_.controller->SetStatus(10, 91, 3);
    std::uint8_t status = 0;
    // The exchange counts as successful although the controller answered 3. A caller must
    // therefore look at the status as well as the return value.
    EXPECT_TRUE(CMD_FW_UPGRADE_BEGIN(*rig_.link, 1, 2, status));
    EXPECT_EQ(status, 3);
}

TEST_F(Special, TooManyLightValuesSendNothing) {
    // One more than the 40 values a request may carry. The command has to refuse before it writes,
    // since sending a shortened list would report success for values that were dropped.
    const std::vector<std::uint32_t> values(41, 1);
    EXPECT_FALSE(CMD_SET_LIGHTS(*rig_.link, 0, values));
    EXPECT_EQ(rig_.script->Writes(0), 1u) << "only the connect request";
}

// The slider's light values are sent without judging the exchange; the light cycle test's
// switch reports an exchange that failed.
TEST_F(Special, LightValuesIgnoreAFailedExchangeTheLightCycleReportsIt) {
    struct Case {
        const char* name;
        // Plain function pointers are enough because the lambdas capture nothing; the link is
        // handed in by the loop.
        bool (*send)(LinkContext&);
        bool expected;
    };
    const Case cases[] = {
        {"SET_LIGHTS",
         [](LinkContext& l) {
             const std::array<std::uint32_t, 1> values{7};
             return CMD_SET_LIGHTS(l, 0, values);
         },
         true},
        {"LIGHT_CYCLE_ON", [](LinkContext& l) { return CMD_LIGHT_CYCLE_ON(l); }, false},
        {"LIGHT_CYCLE_OFF", [](LinkContext& l) { return CMD_LIGHT_CYCLE_OFF(l); }, false},
    };
    for (const Case& c : cases) {
        // Each case needs its own link, because the failed exchange drops the connection and the
        // next command would then not be sent at all. The fixture's rig_ is left out of this.
        Connected rig;
        ASSERT_TRUE(rig.Connect()) << c.name;
        rig.controller->SetSilent(true);
        EXPECT_EQ(c.send(*rig.link), c.expected) << c.name;
        EXPECT_EQ(rig.link->connected.load(), 0u)
            << c.name << ": the failed exchange drops the link";
    }
}

TEST_F(Special, ReadStatusCopiesTheRecordWhateverItsStatus) {
    rig_.controller->SetStatus(10, 3, 9);
    std::array<std::uint8_t, 508> record{};
    ASSERT_TRUE(CMD_READ_STATUS(*rig_.link, record));
    // The copy starts at the beginning of the reply, so the status byte sits at index 3 of the
    // record. This is how a caller of the copying form learns of a nonzero status.
    EXPECT_EQ(record[3], 9);
    test::Pump(std::chrono::milliseconds(10));
    EXPECT_TRUE(rig_.sink.Messages().empty());
}

TEST_F(Special, PublishedStatusCarriesTheStatusByte) {
    rig_.controller->SetStatus(10, 3, 9);
    ASSERT_TRUE(CMD_READ_STATUS(*rig_.link));
    // The command returns before the message is delivered, so the test waits for the sink to fill
    // before it reads entry 0.
    ASSERT_TRUE(test::WaitUntil([&] { return !rig_.sink.Messages().empty(); }));
    EXPECT_EQ(rig_.sink.Messages()[0].status, 9);
}

} // namespace
} // namespace velmora::link
