// velmora-cli's front and link subcommands against the simulated controller, in this process
// and through velmora-sim's server, checking what a script relies on: output and exit codes.
#include "cli/CliMain.h"
#include "cli/ControllerSession.h"
#include "cli/ExitCodes.h"
#include "config/SpiHeader.h"
#include "firmware/ComponentTags.h"
#include "firmware/PackageBuilder.h"
#include "sim/ControlCommands.h"
#include "sim/SimBackend.h"
#include "sim/SimServerThread.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

// Runs the command line in process through RunCli and compares its exit code and captured text
// with what a script would see. Cli feeds RunCli an argument list and in-memory streams and
// returns a CliRun. Tests that name the device "sim" let the command bring its own simulator; the
// others build a machine, put a SimServerThread in front of it and pass the address from Listen as
// the device. With a server, a test can change the machine through RunControlCommand between runs,
// and the next run sees that state. A table of arguments and codes closes the file, covering
// refusals that need no controller.
struct CliRun {
    // Starts at -1, which is none of the codes 0 to 4 that the help lists, so a result that was
    // never filled in cannot pass for success.
    int code = -1;
    QString out;
    QString err;
};

// The streams write into r, so both are flushed before r is returned. The input string stays
// empty: a command that reads from it meets the end of input at once instead of waiting for a
// person.
CliRun Cli(const QStringList& args) {
    CliRun r;
    QString input;
    QTextStream in(&input);
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = RunCli(args, in, out, err);
    out.flush();
    err.flush();
    return r;
}

TEST(CliOnSimulator, StatusOfTheEmbeddedSimulatorShowsAnIdleMachine) {
    const CliRun r =
        Cli({QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("status")});
    EXPECT_EQ(r.code, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Machine state:  Idle"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Axis X:         150.0000 mm")));
}

TEST(CliOnSimulator, StatusAsJsonCarriesTheRecordFields) {
    const CliRun r =
        Cli({QStringLiteral("--device=sim"), QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, kExitOk);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value(QStringLiteral("machineStateName")).toString(), QStringLiteral("Idle"));
    EXPECT_EQ(o.value(QStringLiteral("axes")).toArray().size(), 3);
    // Element 1 is the second of the three axes. The comparison has no tolerance, so the position
    // must come through the JSON text as exactly 100.
    EXPECT_EQ(o.value(QStringLiteral("axes"))
                  .toArray()[1]
                  .toObject()
                  .value(QStringLiteral("positionMm"))
                  .toDouble(),
              100.0);
}

// The Testing view's sensors: the four thermometers, the probe interface and the last trigger.
TEST(CliOnSimulator, StatusAndTempsShowTheTestingViewsSensors) {
    const auto machine = sim::MakeRealTimeMachine();
    // Declared after the machine and therefore destroyed before it, so the server is gone by the
    // time this scope lets go of the machine. The other server tests keep the same order.
    sim::SimServerThread server(machine);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide. The
    // real port is known only from the returned address, which is why that string, and not the one
    // passed in, goes to --device. An empty return counts as a failure to listen.
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    ASSERT_TRUE(sim::RunControlCommand(*machine, "probe 4 on").ok); // SYNC

    CliRun r = Cli({QStringLiteral("--device"), address, QStringLiteral("status")});
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Finds the first output line with the given beginning. A missing line gives an empty string,
    // so the checks below fail with a message instead of indexing into nothing.
    const auto line = [&lines](const char* start) {
        for (const QString& l : lines) {
            if (l.startsWith(QLatin1String(start))) {
                return l;
            }
        }
        return QString();
    };
    EXPECT_TRUE(line("Thermometers:").endsWith(QStringLiteral(" C"))) << r.out.toStdString();
    // Three commas separate four readings, and the line end checked above shows that the last one
    // carries its unit.
    EXPECT_EQ(line("Thermometers:").count(QLatin1Char(',')), 3);
    EXPECT_EQ(line("Probe:"), QStringLiteral("Probe:          connected, SYNC"));
    // Anchored at both ends, so the whole line must have this shape: some text, three whole
    // numbers that may be negative, then a time of two numbers. The second must have exactly nine
    // digits: "(12, 000000345)" matches and "(12, 345)" does not, so leading zeros must be kept.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(
                        R"(^Last trigger:   .+ at \(-?\d+, -?\d+, -?\d+\), time \(\d+, \d{9}\)$)"))
                    .match(line("Last trigger:"))
                    .hasMatch())
        << r.out.toStdString();

    r = Cli(
        {QStringLiteral("--device"), address, QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonArray temperatures = o.value(QStringLiteral("temperatures")).toArray();
    ASSERT_EQ(temperatures.size(), 4) << r.out.toStdString();
    EXPECT_GT(temperatures[0].toDouble(), 0.0);
    EXPECT_TRUE(o.value(QStringLiteral("probeConnected")).toBool());
    const QJsonObject bits = o.value(QStringLiteral("probeBits")).toObject();
    // Clear bits have to be listed as well as set ones. An absent key would read as false below
    // and look just like a clear bit, so the count is checked first.
    EXPECT_EQ(bits.size(), 6);
    EXPECT_TRUE(bits.value(QStringLiteral("SYNC")).toBool());
    EXPECT_FALSE(bits.value(QStringLiteral("HALT")).toBool());
    EXPECT_FALSE(o.value(QStringLiteral("lastTrigger"))
                     .toObject()
                     .value(QStringLiteral("source"))
                     .toString()
                     .isEmpty());

    r = Cli({QStringLiteral("--device"), address, QStringLiteral("temps")});
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    const QStringList temps = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(temps.size(), 4) << r.out.toStdString();
    for (int i = 0; i < 4; ++i) {
        // The text numbers the thermometers from 1 while the JSON array starts at 0, so
        // "Thermometer 1: " is compared with temperatures[0].
        const QString prefix = QStringLiteral("Thermometer %1: ").arg(i + 1);
        ASSERT_TRUE(temps[i].startsWith(prefix) && temps[i].endsWith(QStringLiteral(" C")))
            << temps[i].toStdString();
        // The same thermometer, read again a moment later.
        EXPECT_NEAR(temps[i].mid(prefix.size()).chopped(2).toDouble(), temperatures[i].toDouble(),
                    1.0);
    }
}

TEST(CliOnSimulator, WatchPrintsOneLinePerPeriodUpToTheCount) {
    const CliRun r = Cli({QStringLiteral("--device"), QStringLiteral("sim"),
                          QStringLiteral("watch"), QStringLiteral("--period"), QStringLiteral("20"),
                          QStringLiteral("--count"), QStringLiteral("3")});
    EXPECT_EQ(r.code, kExitOk);
    // Exactly three line ends for a count of 3 means that no heading or closing line goes to
    // standard output, so a script can read each line as one sample.
    EXPECT_EQ(r.out.count(QLatin1Char('\n')), 3);
    EXPECT_EQ(r.out.count(QStringLiteral("Idle")), 3);
}

TEST(CliOnSimulator, LogComesWithoutColourEscapesUnlessRaw) {
    const CliRun plain =
        Cli({QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("log")});
    EXPECT_EQ(plain.code, kExitOk);
    EXPECT_TRUE(plain.out.contains(QStringLiteral("Initialization complete")));
    // 0x1B is the escape character that begins a terminal colour sequence. The raw run below must
    // contain it, which shows that the log really has colours and that this check is not met
    // merely because there were none to remove.
    EXPECT_FALSE(plain.out.contains(QChar(0x1B)));
    const CliRun raw = Cli({QStringLiteral("--device"), QStringLiteral("sim"),
                            QStringLiteral("log"), QStringLiteral("--raw")});
    EXPECT_TRUE(raw.out.contains(QChar(0x1B)));
}

TEST(CliOnSimulator, VersionsOverLoopbackTcpFromVelmoraSimsServer) {
    const auto machine = sim::MakeRealTimeMachine();
    sim::SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    const CliRun r = Cli({QStringLiteral("--device"), address, QStringLiteral("versions")});
    EXPECT_EQ(r.code, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("LB application:        3.1.120")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Light on SPI 2:        none")));

    // Changes the machine behind the running server. The next Cli call is a new connection, so
    // what it reports must come from the machine itself and not from anything the first command
    // left behind.
    sim::RunControlCommand(*machine, "estop press chassis");
    const CliRun status = Cli({QStringLiteral("--device"), address, QStringLiteral("status")});
    EXPECT_TRUE(status.out.contains(QStringLiteral("chassis ACTIVATED")));
    EXPECT_TRUE(status.out.contains(QStringLiteral("Machine state:  Asleep")));
}

// versions --json holds what the text shows, one key per line of it.
TEST(CliOnSimulator, VersionsAsJsonHoldTheSameAsTheText) {
    const CliRun r = Cli({QStringLiteral("--device"), QStringLiteral("sim"),
                          QStringLiteral("versions"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    // The parser also reports text after the end of the document, so this requires standard output
    // to be one JSON document and nothing else. Without the check, broken JSON would show up only
    // as an empty object and puzzling failures below.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("lbApplication")).toString(), QStringLiteral("3.1.120"));
    for (const char* key : {"softwareVersionName", "lbVersionParts", "lbBuilt", "lbFpga", "lbPca",
                            "zbDsp", "zbFpga", "zbPca", "platen"}) {
        EXPECT_TRUE(o.contains(QLatin1String(key))) << key;
    }
    const QJsonArray lights = o.value(QStringLiteral("lights")).toArray();
    ASSERT_EQ(lights.size(), 4);
    const QJsonObject third = lights[2].toObject();
    // SPI numbers start at 0, so the third entry is SPI 2. The next two checks keep two cases
    // apart: the slot was read, and nothing was found there. A failed read must not look like an
    // empty slot.
    EXPECT_EQ(third.value(QStringLiteral("spi")).toInt(), 2);
    EXPECT_TRUE(third.value(QStringLiteral("read")).toBool());
    EXPECT_FALSE(third.value(QStringLiteral("present")).toBool()) << "none on SPI 2";
    // A misspelt option has to be refused. If it were ignored, a script would get the plain text
    // where it expects JSON.
    const CliRun wrong = Cli({QStringLiteral("--device"), QStringLiteral("sim"),
                              QStringLiteral("versions"), QStringLiteral("--jsn")});
    EXPECT_EQ(wrong.code, kExitUsage);
}

// The simulated controller is held by one tool at a time, as a USB device is: a second tool is
// told who holds it, and the first keeps its session.
TEST(CliOnSimulator, ASecondToolIsToldWhoHoldsTheController) {
    const auto machine = sim::MakeRealTimeMachine();
    sim::SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    // A session object is used here because Cli returns only when its command is over and so could
    // not go on holding the controller while the second tool tries.
    ControllerSession first;
    QString error;
    ASSERT_TRUE(first.Connect(*link::ParseDeviceChoice(address, nullptr), error))
        << error.toStdString();

    const CliRun second = Cli({QStringLiteral("--device"), address, QStringLiteral("status")});
    EXPECT_EQ(second.code, kExitNoController);
    // The server was made for this test and the session above was the first to connect, hence
    // client 1.
    EXPECT_TRUE(second.err.contains(QStringLiteral("is in use by client 1")))
        << second.err.toStdString();
    EXPECT_TRUE(first.Connected());
}

TEST(CliOnSimulator, AStatusThatNeverComesBackFailsWithExitOne) {
    const auto machine = sim::MakeRealTimeMachine();
    sim::SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    // 10/3 is the request that the refusal cases further down pair with the status message, so the
    // connection itself succeeds and only the status goes unanswered. That is why the code
    // expected is kExitFailed and not kExitNoController.
    sim::RunControlCommand(*machine, "stall always 10/3");
    const CliRun r = Cli({QStringLiteral("--device"), address, QStringLiteral("status")});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_FALSE(r.err.isEmpty());
}

// Replies with a non-zero status byte carry no record: they are reported, never decoded and
// shown as an all-zero machine.
TEST(CliOnSimulator, RefusedRepliesAreNeverShown) {
    const auto machine = sim::MakeRealTimeMachine();
    sim::SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    // Each row sets one fault, runs one command and names a piece of the message expected. The
    // numbers choose the request that is refused: 10/3 the status, 10/1 the versions, 12/70 the
    // thermometers. The status command is tried with both 10/3 and 12/70, because a refusal of
    // either must make it fail.
    const struct {
        const char* fault;
        QStringList args;
        const char* says;
    } cases[] = {
        {"refuse 10/3 always", {"status"}, "refused the status request (status"},
        {"refuse 10/3 always", {"status", "--json"}, "refused the status request (status"},
        {"refuse 10/3 always", {"watch", "--period", "10", "--count", "3"}, "refused"},
        {"refuse 10/1 always", {"versions"}, "the version request failed"},
        {"refuse 12/70 always", {"status"}, "the thermometers and the synchronization settings"},
        {"refuse 12/70 always", {"watch", "--count", "2"}, "the thermometers could not be read"},
        {"refuse 12/70 always", {"temps", "--json"}, "the thermometers could not be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // All rows share one machine, so the previous fault is cleared before the next is set.
        // Otherwise a later row could fail because of an earlier row's refusal and show the wrong
        // message.
        ASSERT_TRUE(sim::RunControlCommand(*machine, "clear").ok);
        ASSERT_TRUE(sim::RunControlCommand(*machine, c.fault).ok);
        const CliRun r = Cli(QStringList{QStringLiteral("--device"), address} + c.args);
        EXPECT_EQ(r.code, kExitFailed);
        // The two streams are joined because the row fixes what is said, not where. The checks
        // below look at standard output alone, as that is where a decoded record would be printed.
        EXPECT_TRUE((r.out + r.err).contains(QLatin1String(c.says)))
            << (r.out + r.err).toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Unknown"))) << r.out.toStdString();
        // Also matches the longer key machineStateName, so neither JSON field can slip through.
        EXPECT_FALSE(r.out.contains(QStringLiteral("machineState"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Software version name")));
    }
}

// A package of one light component, written whole at path.
bool WriteLightPackage(const QString& path) {
    const firmware::ComponentEntry light{
        firmware::tags::kLITE, 0x101, {1, 0, 0}, "light", {}, false};
    QFile file(path);
    const QByteArray bytes = firmware::PackageBuilder().Add(light).Build();
    // The file must be open before the write. The write returns -1 on an error and a smaller count
    // when cut short, so comparing it with the full size turns both into false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(CliOnSimulator, CommandsThatFindNoControllerExitThree) {
    test::TempDir dir;
    const QString package = dir.File("fw.pkg");
    ASSERT_TRUE(WriteLightPackage(package));
    // The package and this header file are made beforehand so that the missing controller is the
    // one thing left to fail. With an unreadable input file, the exit code could be about the file
    // instead.
    ASSERT_TRUE(
        config::WriteSpiHeader(dir.File("c.spiheader"), {{}, {}, config::AxisTuningSet{}, {}}));
    const QString nobody = QStringLiteral("tcp://127.0.0.1:1");
    for (const QStringList& args :
         {QStringList{"--device", nobody, "config", "save", dir.File("s.configxml")},
          QStringList{"--device", nobody, "config", "load", dir.File("c.spiheader"), "--yes"},
          QStringList{"pkg", "inspect", package, "--device", nobody},
          QStringList{"--device", nobody, "pkg", "inspect", package}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, kExitNoController) << args.join(' ').toStdString() << r.err.toStdString();
    }
}

// The program's --device before "pkg inspect" is the controller the package is compared with,
// as it is after the file; two different ones are refused before anything connects.
TEST(CliOnSimulator, PkgInspectComparesWithTheDeviceGivenBeforeTheCommand) {
    test::TempDir dir;
    const QString package = dir.File("fw.pkg");
    ASSERT_TRUE(WriteLightPackage(package));
    // The run without a device is the baseline: the package can be inspected, and "Not Present"
    // does not appear. Its appearance in the runs below therefore comes from the comparison with a
    // controller.
    const CliRun plain = Cli({"pkg", "inspect", package});
    ASSERT_EQ(plain.code, kExitOk) << plain.err.toStdString();
    EXPECT_FALSE(plain.out.contains(QStringLiteral("Not Present")));

    // Covers both spellings of the option and both positions. The last row gives the same device
    // twice, which is accepted because the two agree; only differing ones are refused.
    for (const QStringList& args :
         {QStringList{"--device", "sim", "pkg", "inspect", package},
          QStringList{"--device=sim", "pkg", "inspect", package},
          QStringList{"pkg", "inspect", package, "--device", "sim"},
          QStringList{"--device", "sim", "pkg", "inspect", package, "--device", "sim"}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, kExitOk) << args.join(' ').toStdString() << r.err.toStdString();
        // The simulated machine has no light module of this model.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Not Present"))) << r.out.toStdString();
    }

    const CliRun two =
        Cli({"--device", "sim", "pkg", "inspect", package, "--device", "tcp://127.0.0.1:1"});
    EXPECT_EQ(two.code, kExitUsage);
    EXPECT_TRUE(two.err.startsWith(QStringLiteral(
        "velmora-cli pkg inspect: two devices given, sim and tcp://127.0.0.1:1; give one\n")))
        << two.err.toStdString();
    // Nothing on standard output shows that the refusal comes before any part of the package
    // listing is printed.
    EXPECT_TRUE(two.out.isEmpty());
}

// Blocks read with a checksum that does not match are still taken, and the user is told.
TEST(CliOnSimulator, BlocksThatFailTheirChecksumAreReported) {
    const auto machine = sim::MakeRealTimeMachine();
    sim::SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    test::TempDir dir;
    for (const bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt ? "corrupt on" : "corrupt off");
        ASSERT_TRUE(sim::RunControlCommand(*machine, corrupt ? "corrupt on" : "corrupt off").ok);
        const CliRun r = Cli({"--device", address, "config", "save", dir.File("c.spiheader")});
        // The code is the same in both passes: a checksum mismatch is a warning on standard error
        // and does not fail the command.
        EXPECT_EQ(r.code, kExitOk) << r.err.toStdString();
        // One comparison serves both passes: with corruption off the message must be absent, and
        // with it on all four block names must appear in this order.
        EXPECT_EQ(r.err.contains(QStringLiteral(
                      "SN/model, define set, tuning set, accessory failed its checksum")),
                  corrupt)
            << r.err.toStdString();
        // Made afresh in each pass, so a tuning set read in the first cannot satisfy the check in
        // the second.
        config::SpiHeaderBlocks saved;
        ASSERT_TRUE(config::ReadSpiHeaderFile(dir.File("c.spiheader"), saved));
        EXPECT_TRUE(saved.tuning.has_value()) << "the payload is taken either way";
    }
}

TEST(CliOnSimulator, HelpListsEveryExitCode) {
    const CliRun r = Cli({QStringLiteral("--help")});
    // The spaces on both sides tie the digit to its column in the list, so a digit inside another
    // number or word does not count.
    for (const char* code : {"  0  ", "  1  ", "  2  ", "  3  ", "  4  "}) {
        EXPECT_TRUE(r.out.contains(QLatin1String(code))) << code;
    }
}

struct ExitCase {
    // Becomes the last part of the test's name, so it must be unique within the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    QStringList args;
    int code;
};

// Carries no state; it only ties the table below to the TEST_P body, which runs once per row.
class CliExitCodes : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CliExitCodes, AreTheDocumentedOnes) {
    const CliRun r = Cli(GetParam().args);
    EXPECT_EQ(r.code, GetParam().code) << r.err.toStdString();
}

// Some rows also fix which check wins. Saving to a folder that does not exist still reports the
// missing controller, and converting a missing file to .txt still reports a usage error, so the
// extension decides the code and not the absent input. A watch period of 0 is a usage error too.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitCodes,
    ::testing::Values(
        ExitCase{"Help", {QStringLiteral("--help")}, kExitOk},
        ExitCase{"NoCommand", {}, kExitUsage},
        ExitCase{"UnknownCommand",
                 {QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("dance")},
                 kExitUsage},
        ExitCase{"UnknownDevice",
                 {QStringLiteral("--device"), QStringLiteral("serial"), QStringLiteral("status")},
                 kExitUsage},
        ExitCase{
            "UnknownOption", {QStringLiteral("--colour"), QStringLiteral("status")}, kExitUsage},
        ExitCase{"BadWatchPeriod",
                 {QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("watch"),
                  QStringLiteral("--period"), QStringLiteral("0")},
                 kExitUsage},
        ExitCase{"StrayStatusArgument",
                 {QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("status"),
                  QStringLiteral("now")},
                 kExitUsage},
        ExitCase{"NobodyListening",
                 {QStringLiteral("--device"), QStringLiteral("tcp://127.0.0.1:1"),
                  QStringLiteral("status")},
                 kExitNoController},
        ExitCase{"ConfigSaveNobodyListening",
                 {"--device", "tcp://127.0.0.1:1", "config", "save", "/nonexistent/a.configxml"},
                 kExitNoController},
        ExitCase{"ConvertToAnotherExtension",
                 {"config", "convert", "/nonexistent/a.configxml", "/nonexistent/a.txt"},
                 kExitUsage}),
    [](const ::testing::TestParamInfo<ExitCase>& p) { return std::string(p.param.name); });

} // namespace
} // namespace velmora::cli
