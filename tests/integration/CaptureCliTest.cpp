// velmora-cli sessions recorded against the simulated controller and replayed from the
// recording: the same output, nothing changed by a replay, a refusal for what the recording
// does not hold, and the --record options' mistakes.
#include "capture/RecordedSession.h"
#include "cli/CliMain.h"
#include "cli/ExitCodes.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs the command line inside the test process, with strings in place of the standard streams.
// The input is empty, so a command that reads from it meets the end at once.
CliRun Cli(const QStringList& args) {
    CliRun r;
    QString input;
    QTextStream in(&input);
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = RunCli(args, in, out, err);
    // Both streams write into r's strings, so they are flushed before r is handed back.
    out.flush();
    err.flush();
    return r;
}

QByteArray Content(const QString& path) {
    QFile file(path);
    // The marker keeps a file that can't be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Builds the device name that selects a recording: s.pcap becomes replay:s.pcap?speed=max.
QString Fastest(const QString& capture) {
    return QStringLiteral("replay:%1?speed=max").arg(capture);
}

struct SessionCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters and
    // digits, as GoogleTest requires.
    const char* label;
    QStringList args; // FILE stands for the command's output file
    bool writesAFile; // compare FILE as well
};

class RecordedCliSession : public testing::TestWithParam<SessionCase> {};

TEST_P(RecordedCliSession, ReplaysWithTheSameOutput) {
    const SessionCase& c = GetParam();
    test::TempDir dir;
    const QString capture = dir.File(QStringLiteral("s.pcap"));
    // Works on a copy of the case's arguments, so the live run and the replay can each put in
    // their own file name. The placeholder is replaced wherever it occurs within an argument, not
    // only when it is the whole of it.
    const auto argsFor = [&](const QString& file) {
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("FILE"), file);
        return args;
    };
    const QString liveFile = dir.File(QStringLiteral("live.out"));
    const QString replayFile = dir.File(QStringLiteral("replay.out"));
    // The live run has to come first, as it creates the recording that the replay opens. The
    // global options stand before the command.
    const CliRun live = Cli(QStringList{QStringLiteral("--device"), QStringLiteral("sim"),
                                        QStringLiteral("--record"), capture} +
                            argsFor(liveFile));
    // Fatal, because without a good live run there is neither a recording nor an output to compare
    // with.
    ASSERT_EQ(live.code, kExitOk) << live.err.toStdString();
    const CliRun replay =
        Cli(QStringList{QStringLiteral("--device"), Fastest(capture)} + argsFor(replayFile));
    EXPECT_EQ(replay.code, live.code) << replay.err.toStdString();
    // The output may name the file it wrote, and the two runs use different names. The live name
    // is therefore swapped for the replay's before the texts are compared; the copy is needed
    // because replace() changes the string in place.
    QString expected = live.out;
    EXPECT_EQ(replay.out, expected.replace(liveFile, replayFile));
    if (c.writesAFile) {
        EXPECT_EQ(Content(replayFile), Content(liveFile));
    }

    QString error;
    // Read after the replay, so it also shows that the recording is still readable then. It must
    // hold at least one exchange and one opening, and must end on a record boundary.
    const auto session = capture::ReadRecordedSession(capture, &error);
    ASSERT_TRUE(session) << error.toStdString();
    EXPECT_FALSE(session->exchanges.empty());
    ASSERT_FALSE(session->openings.empty());
    EXPECT_FALSE(session->endedInsideRecord);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RecordedCliSession,
    testing::Values(
        SessionCase{"Status", {QStringLiteral("status")}, false},
        SessionCase{"StatusAsJson", {QStringLiteral("status"), QStringLiteral("--json")}, false},
        SessionCase{
            "ConfigSave",
            {QStringLiteral("config"), QStringLiteral("save"), QStringLiteral("FILE.configxml")},
            true}),
    [](const auto& param) { return std::string(param.param.label); });

// The recording comes from "status" alone, so "versions" asks for something it has no answer to.
// The replay has to fail without printing anything to the output.
TEST(RecordedCliReplay, ACommandTheRecordingDoesNotHoldIsRefused) {
    test::TempDir dir;
    const QString capture = dir.File(QStringLiteral("s.pcap"));
    ASSERT_EQ(Cli({QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("--record"),
                   capture, QStringLiteral("status")})
                  .code,
              kExitOk);
    const CliRun replay =
        Cli({QStringLiteral("--device"), Fastest(capture), QStringLiteral("versions")});
    EXPECT_EQ(replay.code, kExitFailed) << replay.out.toStdString();
    EXPECT_TRUE(replay.out.isEmpty());
}

TEST(RecordedCliReplay, RecordOptionMistakesAreRefusedBeforeAnythingRuns) {
    struct Case {
        const char* label;
        QStringList options;
        int code;
        const char* says;
    };
    test::TempDir dir;
    const QString capture = dir.File(QStringLiteral("s.pcap"));
    // Both ways of giving a value are covered, as a separate argument and after an equals sign. A
    // malformed option ends with the usage code, while a well-formed file name in a folder that
    // does not exist ends with the failure code.
    const Case cases[] = {
        {"limit zero", {"--record", capture, "--record-limit", "0"}, kExitUsage, "--record-limit"},
        {"limit not a number",
         {"--record", capture, "--record-limit=ten"},
         kExitUsage,
         "--record-limit"},
        {"limit too large",
         {"--record", capture, "--record-limit", "1048577"},
         kExitUsage,
         "--record-limit"},
        {"empty file name", {"--record="}, kExitUsage, "--record needs a file name"},
        {"folder missing",
         {"--record", dir.File(QStringLiteral("no/s.pcap"))},
         kExitFailed,
         "cannot record into"},
    };
    for (const Case& c : cases) {
        // The device and the command are valid in every round, so only the options under test can
        // cause the refusal.
        const CliRun r = Cli(QStringList{QStringLiteral("--device"), QStringLiteral("sim")} +
                             c.options + QStringList{QStringLiteral("status")});
        EXPECT_EQ(r.code, c.code) << c.label;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says)))
            << c.label << ": " << r.err.toStdString();
        // "status" would print to the output, so an empty one shows that the command's result was
        // never reached.
        EXPECT_TRUE(r.out.isEmpty()) << c.label;
    }
}

// A session of three status reads, read back by the capture subcommands.
class CaptureCommands : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one reads its own recording. The
    // assertion at the end is fatal, and a fatal failure here keeps the test body from running.
    void SetUp() override {
        const CliRun live =
            Cli({QStringLiteral("--device"), QStringLiteral("sim"), QStringLiteral("--record"),
                 capture_, QStringLiteral("watch"), QStringLiteral("--count"), QStringLiteral("3"),
                 QStringLiteral("--period"), QStringLiteral("20")});
        ASSERT_EQ(live.code, kExitOk) << live.err.toStdString();
    }
    CliRun Capture(QStringList args) {
        // The file goes right after the verb: {show, --json} becomes "capture show s.pcap --json".
        // The list must therefore hold at least the verb.
        args.insert(1, capture_);
        return Cli(QStringList{QStringLiteral("capture")} + args);
    }

    // Must stay declared before capture_, whose initializer uses it; members are initialized in
    // the order of their declaration.
    test::TempDir dir_;
    QString capture_ = dir_.File(QStringLiteral("s.pcap"));
};

TEST_F(CaptureCommands, ShowListsEachExchangeWithItsResult) {
    const CliRun plain = Capture({QStringLiteral("show")});
    ASSERT_EQ(plain.code, kExitOk) << plain.err.toStdString();
    EXPECT_TRUE(plain.out.contains(QStringLiteral("CMD_CONNECT  ok"))) << plain.out.toStdString();
    // The count of 3 matches the --count given to "watch" in SetUp().
    EXPECT_EQ(plain.out.count(QStringLiteral("CMD_READ_STATUS  ok")), 3) << plain.out.toStdString();

    const CliRun json = Capture({QStringLiteral("show"), QStringLiteral("--json")});
    ASSERT_EQ(json.code, kExitOk);
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // The plain listing has one line per exchange, so its line feeds give the number of JSON rows
    // expected. Being fatal, the check also stops the test before first() is called on an empty
    // array.
    ASSERT_EQ(rows.size(), plain.out.count(QLatin1Char('\n')));
    const QJsonObject first = rows.first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("command")).toString(), QStringLiteral("CMD_CONNECT"));
    EXPECT_EQ(first.value(QStringLiteral("device")).toString(), QStringLiteral("controller"));
    // Times count from the start of the recording, so the first exchange is at zero.
    EXPECT_EQ(first.value(QStringLiteral("time")).toDouble(), 0.0);
}

TEST_F(CaptureCommands, StatsCountTheCommandsAndMeasureTheLatency) {
    const CliRun r = Capture({QStringLiteral("stats")});
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Refusals:       0"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Link losses:    0")));
    // Only the label is compared, because the measured latency differs from run to run.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Latency:        p50 ")));
    // The spaces allow for column padding, and the line feed pins the end of the number: neither
    // 13 nor 30 would match.
    EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("CMD_READ_STATUS +3\n"))))
        << r.out.toStdString();

    // The same figures as JSON.
    const CliRun json = Capture({QStringLiteral("stats"), QStringLiteral("--json")});
    ASSERT_EQ(json.code, kExitOk) << json.err.toStdString();
    const QJsonObject figures = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(figures.value(QStringLiteral("refusals")).toInteger(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("linkLosses")).toInteger(), 0);
    EXPECT_EQ(figures.value(QStringLiteral("perCommand"))
                  .toObject()
                  .value(QStringLiteral("CMD_READ_STATUS"))
                  .toInteger(),
              3);
    // The total is not fixed in the test, as it includes more than the three status reads. Instead
    // the text must show the same number as the JSON.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Exchanges:      %1 ")
                                   .arg(figures.value(QStringLiteral("exchanges")).toInteger())));
}

TEST_F(CaptureCommands, ExportWritesTheStatusRecordsAsCsv) {
    const QString csv = dir_.File(QStringLiteral("status.csv"));
    const CliRun r = Capture({QStringLiteral("export"), QStringLiteral("--what"),
                              QStringLiteral("status"), QStringLiteral("-o"), csv});
    ASSERT_EQ(r.code, kExitOk) << r.err.toStdString();
    // Dropping empty parts removes the one after the last line feed, leaving the header and three
    // records.
    const QStringList lines =
        QString::fromUtf8(Content(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time_s,machine_state,x_counts,")));
    // Starts at 1 to pass over the header. Section 1 is the second field, counted from zero, which
    // the header names machine_state.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].section(QLatin1Char(','), 1, 1), QStringLiteral("4")) << "Idle";
    }
    EXPECT_TRUE(r.out.contains(QStringLiteral("Wrote 3 records")));
}

TEST_F(CaptureCommands, MistakesEndWithUsageAndTheReason) {
    struct Case {
        const char* label;
        QStringList args;
        const char* says;
    };
    const QString missing = dir_.File(QStringLiteral("missing.pcap"));
    // Each row holds a single mistake in an otherwise plausible command. A missing recording is
    // reported by its file name, the others by the usage text, and all of them end with the usage
    // code.
    const Case cases[] = {
        {"no such file", {"capture", "show", missing}, "missing.pcap"},
        {"unknown verb", {"capture", "play", capture_}, "usage: velmora-cli capture"},
        {"unknown record kind",
         {"capture", "export", capture_, "--what", "speed", "-o", dir_.File("x.csv")},
         "usage: velmora-cli capture"},
        {"no output",
         {"capture", "export", capture_, "--what", "status"},
         "usage: velmora-cli capture"},
        {"unknown axis",
         {"capture", "export", capture_, "--what", "tuning", "--axis", "W", "-o", "x.csv"},
         "usage: velmora-cli capture"},
    };
    for (const Case& c : cases) {
        // Calls Cli() and not Capture(), which would insert the good recording's path into every
        // row.
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, kExitUsage) << c.label;
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says)))
            << c.label << ": " << r.err.toStdString();
    }
}

} // namespace
} // namespace velmora::cli
