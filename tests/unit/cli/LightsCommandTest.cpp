// velmora-cli lights against the simulated controller: its exit codes, the list of modules, a
// value set on chosen channels (the others at the module's lowest value), a value outside the
// module's range refused before anything is sent, every module turned off, the light
// diagnostics' pass or fail per light and the lights' cycle test.
#include "cli/LightsCommand.h"

#include "cli/ExitCodes.h"
#include "config/ParameterStore.h"
#include "machine/LinkCommandPort.h"
#include "machine/lights/LightDiagnostics.h"
#include "sim/ControlCommands.h"
#include "sim/FactoryConfiguration.h"
#include "unit/machine/triggers/SimController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <vector>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using machine::test::SimController;

// What one run of the command leaves behind. The two streams stay apart so a test can parse out as
// JSON while the reason for a failure is read from err.
struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

// gtest builds this fixture anew for each TEST_F, so light values set in one test do not reach the
// next. Within one test the runs share a machine and see what earlier runs changed.
class CliLights : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running. The clock is then moved 10 ms past
    // the initialization time, so that commands meet a controller that has finished starting.
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    // Runs the command in this process with strings behind its streams. With connected false only
    // the provider fails: the fixture's own link stays up, so a later run in the same test can use
    // it.
    Outcome Lights(const QStringList& args, bool connected = true) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        // Answers a request for the link in one of two ways: the live link, or null with the
        // reason written to error.
        const LinkProvider connect = [this, connected](QString& error) -> link::LinkContext* {
            if (!connected) {
                error = QStringLiteral("no controller answered on usb");
                return nullptr;
            }
            return &controller_.Link();
        };
        run.code = RunLightsCommand(args, out, err, connect);
        // The streams write into run through pointers and are destroyed only after the return
        // value is made, so the text has to be complete before the return.
        out.flush();
        err.flush();
        return run;
    }

    // Takes the values from the simulated controller itself, not from what the command printed.
    // The array has 40 entries whatever the module's channel count, and entry 0 is the channel the
    // command line calls 1.
    std::array<std::uint32_t, 40> Values(std::size_t spi) {
        // A read after the fire-and-forget write: the controller has taken it by then.
        controller_.TriggerCount();
        return machine_->WithController([spi](sim::Controller& c) { return c.LightValues(spi); });
    }

    // Members are initialized in the order declared: the machine takes the clock and the
    // controller takes the machine, so these three must keep their order.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    SimController controller_{machine_};
};

// The usage rows run with a link available, so their code cannot come from a missing controller.
// The rows without a link have valid arguments, so there the link alone decides.
TEST_F(CliLights, ExitCodes) {
    struct Case {
        QStringList args;
        bool connected;
        int code;
    };
    // Most refused rows differ from a valid command in one point. SPI channels count from 0 to 3,
    // so 4 is the first one refused, while light channels count from 1, so --channel 0 is refused.
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"dim"}, true, kExitUsage},
        {{"list", "--spi", "0"}, true, kExitUsage},
        {{"list", "--json", "--json"}, true, kExitUsage},
        {{"set", "--spi", "0", "--value", "5", "--json"}, true, kExitUsage},
        {{"set", "--spi", "0"}, true, kExitUsage},
        {{"set", "--value", "5"}, true, kExitUsage},
        {{"set", "--spi", "4", "--value", "5"}, true, kExitUsage},
        {{"set", "--spi", "0", "--value", "bright"}, true, kExitUsage},
        {{"set", "--spi", "0", "--value", "5", "--channel", "0"}, true, kExitUsage},
        {{"off", "--value", "5"}, true, kExitUsage},
        {{"diagnose", "--camera"}, true, kExitUsage},
        {{"diagnose", "--json", "--json"}, true, kExitUsage},
        {{"cycle"}, true, kExitUsage},
        {{"cycle", "blink"}, true, kExitUsage},
        {{"diagnose"}, false, kExitNoController},
        {{"cycle", "on"}, false, kExitNoController},
        {{"list"}, false, kExitNoController},
        {{"off"}, false, kExitNoController},
        {{"list"}, true, kExitOk},
        {{"off"}, true, kExitOk},
    };
    // EXPECT lets the later rows run after a mismatch. The arguments are printed because a row has
    // no name of its own.
    for (const Case& c : cases) {
        const Outcome run = Lights(c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
}

// The expected lines come from the factory table, so a change to the simulated lights needs no
// change here. Empty slots are passed over; that no extra module is listed is checked by the JSON
// test.
TEST_F(CliLights, ListNamesEveryModule) {
    const Outcome run = Lights({"list"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const auto factory = sim::FactoryLights();
    for (std::size_t spi = 0; spi < factory.size(); ++spi) {
        if (factory[spi] && factory[spi]->present) {
            EXPECT_TRUE(
                run.out.contains(QStringLiteral("SPI channel %1: %2")
                                     .arg(spi)
                                     .arg(records::LightClassName(factory[spi]->LightClass()))))
                << run.out.toStdString();
            // The revision is hex, as the Configuration view and `versions` show it.
            const records::FirmwareVersion& v = factory[spi]->version;
            // The newline closes the match: without it an expected revision of 1 would also be
            // found in a printed 1a.
            EXPECT_TRUE(run.out.contains(QStringLiteral("firmware %1.%2.%3.%4\n")
                                             .arg(v.major)
                                             .arg(v.minor)
                                             .arg(v.build)
                                             .arg(v.revision, 0, 16)))
                << run.out.toStdString();
        }
    }
}

// --json lists the same modules, one object each with the numbers the text shows.
TEST_F(CliLights, ListAsJsonHoldsEveryPresentModule) {
    const Outcome run = Lights({"list", "--json"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // Output that is not valid JSON becomes an empty array in this chain instead of an error, and
    // then fails at the first size check.
    const QJsonArray modules = QJsonDocument::fromJson(run.out.toUtf8())
                                   .object()
                                   .value(QStringLiteral("modules"))
                                   .toArray();
    const auto factory = sim::FactoryLights();
    // Counts the modules matched so far and is also the index into the array, so the modules must
    // come in rising SPI order with the absent ones left out.
    qsizetype next = 0;
    for (std::size_t spi = 0; spi < factory.size(); ++spi) {
        if (!factory[spi] || !factory[spi]->present) {
            continue;
        }
        // Ends the test with the printed output if the list is too short, instead of comparing
        // fields of an element that is not there.
        ASSERT_LT(next, modules.size()) << run.out.toStdString();
        const QJsonObject m = modules[next++].toObject();
        EXPECT_EQ(m.value(QStringLiteral("spi")).toInt(), static_cast<int>(spi));
        EXPECT_EQ(m.value(QStringLiteral("class")).toString(),
                  records::LightClassName(factory[spi]->LightClass()));
        EXPECT_EQ(m.value(QStringLiteral("model")).toInteger(), factory[spi]->lightModel);
        EXPECT_EQ(m.value(QStringLiteral("channels")).toInteger(), factory[spi]->channelCount);
        EXPECT_EQ(m.value(QStringLiteral("highestValue")).toInteger(), factory[spi]->highestValue);
    }
    EXPECT_EQ(next, modules.size()) << "no module that is not there";
    // Without this a factory table with no present module would pass with nothing compared.
    EXPECT_GT(next, 0);
}

TEST_F(CliLights, SetsChosenChannelsAndTurnsOff) {
    const auto module = sim::FactoryLights()[0];
    // Channels 1 and 3 are set and channel 2 between them is checked, so the module needs at least
    // three.
    ASSERT_TRUE(module && module->channelCount >= 3);
    // The middle of the range, for example 127 for 0 to 255. It is accepted by the module and
    // differs from the lowest value once the range spans two or more, so a chosen channel can be
    // told from the others.
    const std::uint32_t value = (module->lowestValue + module->highestValue) / 2;
    const Outcome set = Lights({"set", "--spi", "0", "--value", QString::number(value), "--channel",
                                "1", "--channel", "3"});
    ASSERT_EQ(set.code, kExitOk) << set.err.toStdString();
    auto values = Values(0);
    EXPECT_EQ(values[0], value);
    EXPECT_EQ(values[1], module->lowestValue);
    EXPECT_EQ(values[2], value);

    // Outside the module's range: refused, and the module keeps what it had.
    const Outcome high =
        Lights({"set", "--spi", "0", "--value", QString::number(module->highestValue + 1)});
    // One above the highest value is the first that must be refused. It gets the usage code, the
    // same as a misspelled option.
    EXPECT_EQ(high.code, kExitUsage);
    EXPECT_EQ(Values(0)[0], value);

    const Outcome off = Lights({"off"});
    ASSERT_EQ(off.code, kExitOk) << off.err.toStdString();
    values = Values(0);
    // Off means the module's lowest value, not a fixed zero. The loop ends at the channel count
    // because the array is longer than the module.
    for (std::uint32_t i = 0; i < module->channelCount; ++i) {
        EXPECT_EQ(values[i], module->lowestValue) << "channel " << i + 1;
    }
}

// Each light passes or fails as the desktop program's diagnostics find it for the cameras named;
// a failing light makes the exit code 1.
TEST_F(CliLights, DiagnoseReportsEachLightPassingOrFailing) {
    struct Case {
        std::vector<const char*> controls; // control lines before the command
        QStringList cameras;
    };
    // The rows run on one machine and control lines stay in effect, so the row that swaps the
    // light has to be last: a row after it would still find the coax light.
    const Case cases[] = {
        {{}, {}},
        {{}, {"DMK 33UX265"}},
        {{}, {"DFK 33UX265", "DFK 33UX265"}},
        // A coax light where the ring light belongs.
        {{"light remove 0", "light add 0 0x92430182 1"}, {"DMK 33UX265"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras.join(',').toStdString());
        for (const char* control : c.controls) {
            ASSERT_TRUE(sim::RunControlCommand(*machine_, control).ok) << control;
        }
        QStringList args{"diagnose", "--json"};
        for (const QString& camera : c.cameras) {
            args << "--camera" << camera;
        }
        const Outcome json = Lights(args);
        // The expected report comes from running the same diagnostics directly over the same link.
        // The comparison thus tests how the command passes on cameras and reports results; only
        // the fixed text further down pins a particular finding.
        config::ParameterStore store;
        machine::LinkCommandPort port(controller_.Link(), store);
        const machine::LightDiagnosticsReport expected =
            machine::RunLightDiagnostics(port, c.cameras);
        EXPECT_EQ(json.code, expected.failing.isEmpty() ? kExitOk : kExitFailed);
        const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
        EXPECT_EQ(report.value("cameraType").toInt(), expected.cameraType);
        const QJsonArray channels = report.value("channels").toArray();
        ASSERT_EQ(channels.size(), 4) << json.out.toStdString();
        for (std::size_t spi = 0; spi < 4; ++spi) {
            const machine::LightCheck& check = expected.channels[spi];
            const QJsonObject channel = channels[static_cast<qsizetype>(spi)].toObject();
            // Passing takes both an empty problem list and a recognized light: an unknown light
            // without problems still counts as not passed.
            EXPECT_EQ(channel.value("passed").toBool(),
                      check.problems.isEmpty() && check.known != nullptr)
                << spi;
            EXPECT_EQ(channel.value("problems").toVariant().toStringList(), check.problems) << spi;
        }

        // args starts with diagnose and --json, so mid(2) leaves just the camera options and the
        // text run gets the same cameras. Another option put before them would shift this.
        const Outcome text = Lights(QStringList{"diagnose"} + args.mid(2));
        EXPECT_EQ(text.code, json.code);
        EXPECT_TRUE(text.out.startsWith("Passing Lights\n")) << text.out.toStdString();
        EXPECT_FALSE(text.out.contains('\r'));
        // Compares two truth values: the failing block must appear in the row with control lines
        // and must be absent from the others.
        EXPECT_EQ(text.out.contains("Failing Lights\nSPI Channel: 0\nExpected: Ringlight, Found: "
                                    "Coax\n"),
                  !c.controls.empty())
            << text.out.toStdString();
    }
}

TEST_F(CliLights, CycleTurnsTheLightsCycleTestOnAndOff) {
    for (const char* state : {"on", "off"}) {
        const Outcome run = Lights({"cycle", state});
        EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
        EXPECT_EQ(run.out, QStringLiteral("Light cycle test %1\n").arg(QLatin1String(state)));
        std::string log;
        ASSERT_TRUE(link::CMD_READ_LOG_TEXT(controller_.Link(), log));
        // The controller's log shows that the request arrived, which the command's own output
        // cannot. Neither searched text contains the other, so an entry from the on pass cannot
        // satisfy the off pass.
        EXPECT_NE(log.find(std::string("Light cycle test ") + state), std::string::npos) << log;
    }
}

} // namespace
} // namespace velmora::cli
