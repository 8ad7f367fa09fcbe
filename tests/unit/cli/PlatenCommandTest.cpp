// velmora-cli platen against the simulated controller: its exit codes, show, the moves with and
// without --wait, a back-off past the upper limit failing on the platen's fault, and the tuning
// record's fields read, written and read back.
#include "cli/PlatenCommand.h"

#include "cli/ExitCodes.h"
#include "link/Commands.h"
#include "link/records/PlatenParams.h"
#include "unit/machine/triggers/SimController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using machine::test::SimController;

// Runs RunPlatenCommand inside the test process and keeps its exit code and both text streams in
// an Outcome. The fixture joins a SimController to a simulated machine whose time is stepped by
// hand: SetUp moves it past initialization, and the pause callback moves it on whenever the
// command waits. Moves are judged by code and text. Tuning writes are also checked by reading the
// record straight over the same link, so the command's own report is not the only witness.
struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

class CliPlaten : public ::testing::Test {
protected:
    // Time goes 10 ms past the initialization time, so every test starts with an initialized
    // controller. A failed connect is fatal here, and the test body is then not run.
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    // With connected false the provider sets the error and returns null, which the command has to
    // turn into kExitNoController.
    Outcome Platen(const QStringList& args, bool connected = true) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        const LinkProvider connect = [this, connected](QString& error) -> link::LinkContext* {
            if (!connected) {
                error = QStringLiteral("no controller answered on usb");
                return nullptr;
            }
            return &controller_.Link();
        };
        // Each pause steps the machine by 100 ms, so a move of 6 s takes sixty pauses and no real
        // waiting. Without the step the simulated platen would make no progress during --wait.
        const auto pause = [this] { clock_->Advance(100ms); };
        run.code = RunPlatenCommand(args, PlatenCommandIo{out, err, pause}, connect);
        out.flush();
        err.flush();
        return run;
    }

    // Members are built in the order they are declared: the machine needs the clock, and the
    // controller needs the machine, so these three must keep their order.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    SimController controller_{machine_};
};

TEST_F(CliPlaten, ExitCodes) {
    struct Case {
        QStringList args;
        bool connected;
        int code;
    };
    // The usage rows all have a controller, so kExitUsage can come from the arguments alone. The
    // rows run in order on one controller, and what an accepted row changes stays for the next.
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"lift"}, true, kExitUsage},
        {{"show", "--wait"}, true, kExitUsage},
        {{"show", "--json", "--wait"}, true, kExitUsage},
        {{"open", "--json"}, true, kExitUsage},
        {{"open", "--limit", "0"}, true, kExitUsage},
        {{"open", "--fast"}, true, kExitUsage},
        {{"show"}, false, kExitNoController},
        {{"close"}, false, kExitNoController},
        {{"show"}, true, kExitOk},
        {{"close"}, true, kExitOk},
        {{"tuning"}, true, kExitUsage},
        {{"tuning", "get", "--yaml"}, true, kExitUsage},
        {{"tuning", "set"}, true, kExitUsage},
        {{"tuning", "set", "Rapid=5"}, true, kExitUsage},
        {{"tuning", "set", "=5"}, true, kExitUsage},
        {{"tuning", "load", "now"}, true, kExitUsage},
        {{"tuning", "get"}, false, kExitNoController},
        {{"tuning", "get", "--json"}, true, kExitOk},
        {{"tuning", "load"}, true, kExitOk},
        {{"tuning", "save"}, true, kExitOk},
    };
    for (const Case& c : cases) {
        const Outcome run = Platen(c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
}

TEST_F(CliPlaten, ShowPrintsTheTuningStatusAndFaults) {
    const Outcome run = Platen({"show"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // The row holds two values, and the pattern leaves the column width open. The Current Limit
    // line below pins its padding exactly.
    EXPECT_TRUE(run.out.contains(QRegularExpression("Rapid \\(%\\) +80 +80")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Current Limit (mA)           1500"));
    EXPECT_TRUE(run.out.contains("Status: Closed, Settled, Standby, Operational"));
    EXPECT_TRUE(run.out.contains("Faults: none"));
}

TEST_F(CliPlaten, ShowAsJsonHoldsTheSameTuningStatusAndFaults) {
    const Outcome run = Platen({"show", "--json"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // A missing key or output that is no JSON would read as 0 here, so expecting 80 also proves
    // that the key is there.
    EXPECT_EQ(o.value("closing").toObject().value("rapid").toInt(), 80) << run.out.toStdString();
    EXPECT_EQ(o.value("opening").toObject().value("rapid").toInt(), 80);
    EXPECT_EQ(o.value("currentLimit").toInt(), 1500);
    EXPECT_EQ(o.value("status").toArray(),
              (QJsonArray{"Closed", "Settled", "Standby", "Operational"}));
    EXPECT_TRUE(o.value("faults").toArray().isEmpty());
    EXPECT_FALSE(o.value("written").toString().isEmpty());
}

TEST_F(CliPlaten, MovesWaitUntilSettledAndAFaultFails) {
    // The steps build on each other: the back-off starts from the opened platen, its fault makes
    // the next close fail, and the last open needs the platen closed again.
    Outcome run = Platen({"open", "--wait"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Platen settled: Opened, Settled")) << run.out.toStdString();

    run = Platen({"backoff", "--wait"});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_TRUE(run.err.contains("the platen faulted: In Fault, Limit")) << run.err.toStdString();
    run = Platen({"close"});
    EXPECT_EQ(run.code, kExitFailed) << "a faulted platen refuses moves";

    // The fault is cleared directly over the link. Without this the next close would be refused
    // like the one above.
    ASSERT_TRUE(link::CMD_CLEAR_FAULTS(controller_.Link()));
    run = Platen({"close", "--wait", "--limit", "1"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Platen settled: Closed, Settled")) << run.out.toStdString();

    // 30 mm at 10 % of 50 mm/s takes 6 s: a limit of 2 s runs out.
    records::PlatenParams slow;
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    ASSERT_TRUE(link::CMD_READ_PLATEN(controller_.Link(), link::PlatenSelector::Tuning, reply));
    // The record starts after the first four bytes of the reply, so the decoder gets only the
    // kSize bytes from there.
    slow = records::DecodePlatenParams(
        std::span<const std::uint8_t>(reply).subspan<4, records::PlatenParams::kSize>());
    slow.opening.rapid = 10;
    std::array<std::uint8_t, records::PlatenParams::kSize> bytes{};
    // The checksum is set after the rapid was changed, since it has to match the bytes that are
    // sent.
    records::EncodePlatenParams(records::WithPlatenChecksum(slow), bytes);
    ASSERT_TRUE(link::CMD_WRITE_PLATEN_TUNING(controller_.Link(), bytes));
    run = Platen({"open", "--wait", "--limit", "2"});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_TRUE(run.err.contains("did not settle within 2 s")) << run.err.toStdString();
}

TEST_F(CliPlaten, TuningFieldsAreWrittenAndReadBack) {
    // Reads the record anew at each call, so the checks see what the controller holds at that
    // moment.
    const auto tuning = [this] {
        std::array<std::uint8_t, link::kLongReplySize> reply{};
        EXPECT_TRUE(link::CMD_READ_PLATEN(controller_.Link(), link::PlatenSelector::Tuning, reply));
        return records::DecodePlatenParams(
            std::span<const std::uint8_t>(reply).subspan<4, records::PlatenParams::kSize>());
    };
    Outcome run = Platen({"tuning", "get", "--json"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QJsonObject before = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(before.size(), 14) << run.out.toStdString();
    EXPECT_EQ(before.value("Acceleration").toInt(), tuning().acceleration);
    EXPECT_EQ(before.value("CurrentLimit").toInt(), tuning().currentLimit);

    // Field names match in any letter case: closingrapid comes back as ClosingRapid.
    run = Platen({"tuning", "set", "closingrapid=42", "Acceleration=1234.9"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("The platen parameters were written.\n"));
    EXPECT_TRUE(run.out.contains("\nClosingRapid=42\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nAcceleration=1234\n")) << "a fraction is cut off";
    EXPECT_EQ(tuning().acceleration, 1234);
    // CurrentLimit was not named in the set, so it must still have the value read before it.
    EXPECT_EQ(tuning().currentLimit, before.value("CurrentLimit").toInt()) << "kept as read";

    // A value that does not fit its field refuses the whole write: nothing is sent.
    struct Case {
        const char* set;
        const char* why;
    };
    const Case refused[] = {
        {"OpeningNearLimit=256", "Opening Near Limit: enter a number from 0 to 255.\n"},
        {"CurrentLimit=-1", "Current Limit: enter a number from 0 to 65535.\n"},
        {"ClosingLift-off=many", "Closing Lift-off: enter a number from 0 to 255.\n"},
    };
    for (const Case& c : refused) {
        // Acceleration=99 is valid and stands first. If fields were written one by one it would
        // arrive before the bad one is met, so 1234 staying in place shows that the write is all
        // or nothing.
        run = Platen({"tuning", "set", "Acceleration=99", QLatin1String(c.set)});
        EXPECT_EQ(run.code, kExitUsage) << c.set;
        EXPECT_EQ(run.err, c.why);
        EXPECT_EQ(tuning().acceleration, 1234) << c.set;
    }

    run = Platen({"tuning", "get"});
    ASSERT_EQ(run.code, kExitOk);
    // One line for each field, as many as the JSON object has keys.
    EXPECT_EQ(run.out.count('\n'), 14);
    EXPECT_TRUE(run.out.startsWith("ClosingNearLimit=")) << run.out.toStdString();
}

} // namespace
} // namespace velmora::cli
