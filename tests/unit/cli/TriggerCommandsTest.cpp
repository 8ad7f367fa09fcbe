// velmora-cli's triggers and sync subcommands against the simulated controller: their exit
// codes, sync apply/show/disable reaching the controller, a recording stopped as Ctrl+C stops
// it keeping every whole record, and the conversion of a recording: its refusals (special
// inputs, the recording itself, an existing text file without --force), Ctrl+C and its
// progress on a terminal.

#include "cli/TriggerCommands.h"

#include "cli/ExitCodes.h"
#include "support/TempDir.h"
#include "unit/machine/triggers/SimController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using machine::test::RecordsIn;
using machine::test::SimController;

// Drives RunSyncCommand and RunTriggersCommand in process through the Sync and Triggers helpers,
// which return the exit code and both texts. What a command did is then checked apart from its
// output: settings are read back over the fixture's link, and recordings and text files are read
// from a temporary directory. Machine time is stepped by the tests, so the number of triggers
// follows from the period set and the time advanced. A recording is a plain run of 48-byte
// records, which lets the conversion tests make their input without a controller.
struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

class CliTriggers : public ::testing::Test {
protected:
    // Steps time 10 ms past initialization, so the commands meet an initialized controller.
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    // The returned provider captures the fixture, so it must not outlive the test that asked for
    // it.
    LinkProvider Connected() {
        return [this](QString&) { return &controller_.Link(); };
    }
    // Fails as a missing controller does: the error text is set and the link is null. It uses no
    // fixture state and can therefore be static.
    static LinkProvider NoController() {
        return [](QString& error) -> link::LinkContext* {
            error = QStringLiteral("no controller answered on usb");
            return nullptr;
        };
    }

    Outcome Sync(const QStringList& args, const LinkProvider& connect) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.code = RunSyncCommand(args, out, err, connect);
        return run;
    }
    // Always connects to the controller, so a test without one has to call RunTriggersCommand
    // itself. An empty stop is allowed: a conversion then runs to its end.
    Outcome Triggers(const QStringList& args, const std::function<bool()>& stop = {},
                     bool terminal = false) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.code =
            RunTriggersCommand(args, TriggerCommandIo{out, err, stop, terminal}, Connected());
        return run;
    }
    // A recording of count records at name, made without the controller.
    QString Recording(const char* name, int count) {
        // Each record is 48 zero bytes, so a count of 3 gives a file of 144 bytes. The file is
        // closed when the function returns, before a command opens it. EXPECT is used since ASSERT
        // works only in functions that return void.
        const QString path = dir_.File(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(count * 48, '\0'));
        return path;
    }
    // A file that can't be opened gives "<missing>", so a comparison tells it from an empty one.
    QByteArray Content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Asks the controller at each call, so a copy taken earlier can be compared with the settings
    // after a command.
    records::SyncSettings ControllerSettings() {
        std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
        EXPECT_TRUE(link::CMD_READ_SYNC_SETTINGS(controller_.Link(), bytes));
        return records::DecodeSyncSettings(bytes);
    }

    // Has to stay above controller_, whose initializer hands this clock to the machine.
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    SimController controller_{std::make_shared<sim::SimulatedMachine>(clock_)};
    velmora::test::TempDir dir_;
};

TEST_F(CliTriggers, SyncExitCodes) {
    struct Case {
        QStringList args;
        bool connected;
        int code;
    };
    // Order matters: the bare apply is refused because no signal is enabled, so no row before it
    // may apply settings successfully. The earlier apply rows end on their arguments or on the
    // missing controller.
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"show", "extra"}, true, kExitUsage},
        {{"show", "--json", "--json"}, true, kExitUsage},
        {{"disable", "--json"}, true, kExitUsage},
        {{"show", "--json"}, false, kExitNoController},
        {{"apply", "--signal", "nothing"}, true, kExitUsage},
        {{"apply", "--route1", "cam1-out1"}, true, kExitUsage},
        {{"apply", "--signal", "enc0", "--hz", "0"}, true, kExitUsage},
        {{"apply", "--signal", "enc0", "--hz", "5"}, false, kExitNoController},
        {{"show"}, false, kExitNoController},
        {{"apply"}, true, kExitRefused}, // the controller has no signal enabled
        {{"show"}, true, kExitOk},
        {{"disable"}, true, kExitOk},
    };
    for (const Case& c : cases) {
        const Outcome run = Sync(c.args, c.connected ? Connected() : NoController());
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
}

TEST_F(CliTriggers, SyncApplyShowAndDisableReachTheController) {
    const Outcome applied = Sync({"apply", "--signal", "sync-probe:falling", "--halt-falling",
                                  "--signal", "ring-out", "--route2", "ring-out", "--input1",
                                  "cam2-in1", "--mode", "counted", "--hz", "250", "--count", "9"},
                                 Connected());
    ASSERT_EQ(applied.code, kExitOk) << applied.err.toStdString();
    records::SyncSettings s = ControllerSettings();
    // The masks are compared whole, so a bit set by mistake fails as well as one left out.
    EXPECT_EQ(s.enableMask, 0x1U | (1U << 2) | (1U << 20));
    EXPECT_EQ(s.edgeMask, (1U << 2) | (1U << 3));
    // Bits are numbered for each field by itself: ring-out as an output of channel 2 is bit 5, and
    // cam2-in1 as an input of channel 1 is bit 2.
    EXPECT_EQ(s.channel2Outputs, 1U << 5);
    EXPECT_EQ(s.channel1Input, 1U << 2);
    // The period counts steps of 10 ns: 250 Hz is 4 ms, or 4'000'000 ns, which gives 400'000.
    EXPECT_EQ(s.triggerPeriod, 400'000U);
    EXPECT_EQ(s.triggerCount, 9U);
    EXPECT_EQ(s.action, 1);

    const Outcome shown = Sync({"show"}, Connected());
    // ring-out was given without an edge and shows as rising, the default. The same holds for
    // cam2-in1 below.
    EXPECT_TRUE(shown.out.contains("Signals:        sync-probe (falling), ring-out (rising)"))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("LB <-- ZB cam2-in1 (rising)")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("Periodic (Counted)"));

    ASSERT_EQ(Sync({"disable"}, Connected()).code, kExitOk);
    s = ControllerSettings();
    // Disable resets the action alone. The masks stay, which is what lets the bare apply below
    // succeed, while on a controller without signals it is refused.
    EXPECT_EQ(s.action, 0);
    EXPECT_EQ(s.enableMask, 0x1U | (1U << 2) | (1U << 20)) << "disable keeps the settings";

    // Without options, apply sends the controller's own settings again.
    ASSERT_EQ(Sync({"apply"}, Connected()).code, kExitOk);
    EXPECT_EQ(ControllerSettings().action, 1);
}

// --json holds what the text shows, read from the controller's record.
TEST_F(CliTriggers, SyncShowAsJsonHoldsTheControllerSettings) {
    // The controller's first settings: nothing checked, no period, so no frequency (the text's
    // "-").
    ASSERT_EQ(ControllerSettings().triggerPeriod, 0U);
    const QJsonObject fresh =
        QJsonDocument::fromJson(Sync({"show", "--json"}, Connected()).out.toUtf8()).object();
    // isNull is false for a key that is absent, so the key has to be there with an explicit null.
    // The same goes for haltProbe.
    EXPECT_TRUE(fresh.value("frequencyHz").isNull());
    EXPECT_TRUE(fresh.value("haltProbe").isNull());
    EXPECT_EQ(fresh.value("signals").toArray(), QJsonArray());
    EXPECT_EQ(fresh.value("channels").toArray().size(), 2);

    ASSERT_EQ(Sync({"apply", "--signal", "sync-probe:falling", "--halt-falling", "--signal",
                    "ring-out", "--route2", "ring-out", "--input1", "cam2-in1:falling", "--mode",
                    "counted", "--hz", "250", "--count", "9"},
                   Connected())
                  .code,
              kExitOk);
    // Read from the controller before the show, so the period, count and delays in the JSON are
    // compared with the record itself and not with the options typed above.
    const records::SyncSettings s = ControllerSettings();
    const Outcome run = Sync({"show", "--json"}, Connected());
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray signalList = o.value("signals").toArray();
    ASSERT_EQ(signalList.size(), 2) << run.out.toStdString();
    // Objects are compared whole: an extra key fails the test as much as a wrong value.
    EXPECT_EQ(signalList[0].toObject(), (QJsonObject{{"name", "sync-probe"}, {"edge", "falling"}}));
    EXPECT_EQ(signalList[1].toObject(), (QJsonObject{{"name", "ring-out"}, {"edge", "rising"}}));
    EXPECT_EQ(o.value("haltProbe").toString(), "falling");
    const QJsonArray channels = o.value("channels").toArray();
    ASSERT_EQ(channels.size(), 2);
    // The falling edge comes from the suffix in cam2-in1:falling. Channel 2 below has no input, so
    // its inputEdge is null and not a default edge.
    EXPECT_EQ(channels[0].toObject(), (QJsonObject{{"channel", 1},
                                                   {"outputs", QJsonArray()},
                                                   {"inputs", QJsonArray{"cam2-in1"}},
                                                   {"inputEdge", "falling"}}));
    EXPECT_EQ(channels[1].toObject(), (QJsonObject{{"channel", 2},
                                                   {"outputs", QJsonArray{"ring-out"}},
                                                   {"inputs", QJsonArray()},
                                                   {"inputEdge", QJsonValue::Null}}));
    EXPECT_EQ(o.value("triggerMode").toString(), "Periodic (Counted)");
    // The frequency is worked back from the period: 100'000'000 / 400'000 = 250.
    EXPECT_EQ(o.value("frequencyHz").toInteger(), 250);
    EXPECT_EQ(o.value("period").toInteger(), static_cast<qint64>(s.triggerPeriod));
    EXPECT_EQ(o.value("count").toInteger(), static_cast<qint64>(s.triggerCount));
    const QJsonObject delays = o.value("delaysUs").toObject();
    EXPECT_EQ(delays.value("exp-sync-out").toInteger(), static_cast<qint64>(s.expSyncOutDelay));
    EXPECT_EQ(delays.value("prof-out-lb").toInteger(), static_cast<qint64>(s.profOutDelay));
    // Two delays have names of their own, and each entry of outputDelays adds one more key.
    EXPECT_EQ(delays.size(), 2 + static_cast<qsizetype>(s.outputDelays.size()));
}

TEST_F(CliTriggers, RecordStoppedLikeCtrlCKeepsEveryWholeRecord) {
    ASSERT_EQ(Sync({"apply", "--signal", "exp-sync-in", "--hz", "1000"}, Connected()).code,
              kExitOk);
    const QString file = dir_.File(QStringLiteral("run.dat"));
    int asked = 0;
    // Each wait of the command moves machine time on; the fiftieth is the Ctrl+C.
    const Outcome run = Triggers({"record", "-o", file}, [&] {
        // Time moves before the answer, in the stopping call too. Fifty calls make 500 ms, about
        // 500 triggers at 1000 Hz, and those of the last step may still be unread when the command
        // stops.
        clock_->Advance(10ms);
        return ++asked >= 50;
    });
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // A stop in the middle of a record must not leave a part of it at the end of the file.
    EXPECT_EQ(bytes.size() % 48, 0);
    auto all = RecordsIn(bytes);
    EXPECT_TRUE(run.out.contains(QStringLiteral("%1 trigger records written").arg(all.size())));
    // Takes the records the command left in the controller. Written and drained ones together must
    // equal the trigger count, so none was lost between the two or stored twice.
    const auto rest = controller_.Drain();
    all.insert(all.end(), rest.begin(), rest.end());
    ASSERT_EQ(all.size(), controller_.TriggerCount());
    for (std::size_t i = 1; i < all.size(); ++i) {
        // 1000 Hz means 1 ms, or 1'000'000 ns, between neighbours. The loop also crosses the seam
        // between file and drained records, where a gap or a repeat would show.
        ASSERT_EQ(all[i].time - all[i - 1].time, 1'000'000U) << i;
    }

    // The same file again is refused: a recording never overwrites another.
    EXPECT_EQ(Triggers({"record", "-o", file}, [] { return true; }).code, kExitFailed);
    // The file was read to its end above. Opening it again starts from the first byte, so its
    // whole content is compared.
    written.close();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    // The text file gets the recording's name with the suffix .txt, in the same directory: run.dat
    // becomes run.txt.
    const Outcome converted = Triggers({"convert", file, "--input1", "coax-in"});
    EXPECT_EQ(converted.code, kExitOk) << converted.err.toStdString();
    EXPECT_TRUE(converted.out.contains("File Conversion Is Done!"));
    EXPECT_TRUE(QFile::exists(dir_.File(QStringLiteral("run.txt"))));
}

TEST_F(CliTriggers, ClearCountSetsTheTriggerCountToZeroAndKeepsTheSettings) {
    ASSERT_EQ(Sync({"apply", "--signal", "exp-sync-in", "--hz", "1000"}, Connected()).code,
              kExitOk);
    // 100 ms at 1000 Hz gives about 100 triggers. The count has to be above zero first, or the
    // zero after the command would prove nothing.
    clock_->Advance(100ms);
    ASSERT_GT(controller_.TriggerCount(), 0U);
    const records::SyncSettings before = ControllerSettings();

    Outcome run = Triggers({"clear-count"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    EXPECT_EQ(run.out, "Trigger count cleared; the count is now 0.\n");
    // The period is still set, so the count would rise again with time. The test steps no time
    // between the clear and this read, which makes an exact zero right.
    EXPECT_EQ(controller_.TriggerCount(), 0U);
    const records::SyncSettings after = ControllerSettings();
    EXPECT_EQ(after.enableMask, before.enableMask);
    EXPECT_EQ(after.triggerPeriod, before.triggerPeriod);

    run = Triggers({"clear-count", "now"});
    EXPECT_EQ(run.code, kExitUsage);
    // Triggers always connects, so the case without a controller is run by hand with streams of
    // its own.
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    EXPECT_EQ(RunTriggersCommand({"clear-count"}, TriggerCommandIo{outStream, errStream, {}, false},
                                 NoController()),
              kExitNoController);
}

TEST_F(CliTriggers, TriggersUsage) {
    struct Case {
        QStringList args;
        int code;
    };
    // A recording that does not exist counts as a usage error, not as a failed conversion. The
    // table is built inside the test because that row needs the path of dir_.
    const Case cases[] = {
        {{}, kExitUsage},
        {{"record"}, kExitUsage},
        {{"record", "--seconds", "0", "-o", "x.dat"}, kExitUsage},
        {{"record", "-o"}, kExitUsage},
        {{"convert"}, kExitUsage},
        {{"convert", "a.dat", "--input1", "nothing"}, kExitUsage},
        {{"convert", dir_.File(QStringLiteral("missing.dat"))}, kExitUsage},
    };
    for (const Case& c : cases) {
        // The stop says yes at the first question, so a row that started a recording by mistake
        // would end instead of waiting on a clock that nobody steps.
        const Outcome run = Triggers(c.args, [] { return true; });
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
    }
}

// Inputs that are no regular file are refused at once (a pipe without a writer included), and
// so is a text file that would be the recording: exit code 2, with --force too.
TEST_F(CliTriggers, ConvertRefusesSpecialInputsAndTheRecordingItself) {
    const QString fifo = dir_.File(QStringLiteral("fifo.dat"));
    // Opening a pipe for reading blocks until there is a writer, so the command has to look at the
    // file's type before it opens it, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Two ways for the output to be the recording: run.txt already has the name the text file
    // would get, and link.txt, the output name for link.dat, is a link that leads back to
    // link.dat.
    const QString run = Recording("run.txt", 3);
    const QString data = Recording("link.dat", 2);
    ASSERT_TRUE(QFile::link(data, dir_.File(QStringLiteral("link.txt"))));
    struct Case {
        QStringList args;
        const char* says;
    };
    // --force stands after the path in one row and before it in the other. Both orders are
    // accepted, and neither lifts the refusal.
    const Case cases[] = {
        {{"convert", fifo}, "not a regular file"},
        {{"convert", "/dev/zero"}, "not a regular file"},
        {{"convert", dir_.Path()}, "not a regular file"},
        {{"convert", run, "--force"}, "would replace the trigger data file"},
        {{"convert", "--force", data}, "would replace the trigger data file"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Triggers(c.args);
        EXPECT_EQ(outcome.code, kExitUsage) << c.args.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(QLatin1String(c.says))) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
    }
    // The recordings must still hold all their bytes: opening one for writing before the check
    // would already have emptied it.
    EXPECT_EQ(Content(run), QByteArray(3 * 48, '\0'));
    EXPECT_EQ(Content(data), QByteArray(2 * 48, '\0'));
    EXPECT_FALSE(QFileInfo::exists(dir_.File(QStringLiteral("fifo.txt"))));
}

// An existing text file (or a link there) is replaced only with --force; Ctrl+C during the
// conversion writes nothing and keeps the old file.
TEST_F(CliTriggers, ConvertReplacesOnlyWithForceAndStopsOnCtrlC) {
    const QString data = Recording("run.dat", 5);
    const QString text = dir_.File(QStringLiteral("run.txt"));
    {
        // The inner block closes the file, so the old text is on disk before the command looks at
        // it.
        QFile old(text);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old text");
    }
    Outcome outcome = Triggers({"convert", data});
    EXPECT_EQ(outcome.code, kExitFailed);
    EXPECT_TRUE(outcome.err.contains("exists already. Give --force to replace it."))
        << outcome.err.toStdString();
    EXPECT_EQ(Content(text), "old text");

    // Here --force allows the replacement, yet the old text must survive the stop. The old file
    // may therefore not be emptied or removed before the conversion is complete.
    outcome = Triggers({"convert", data, "--force"}, [] { return true; });
    EXPECT_EQ(outcome.code, kExitFailed);
    EXPECT_TRUE(outcome.err.contains("stopped")) << outcome.err.toStdString();
    EXPECT_EQ(Content(text), "old text");

    outcome = Triggers({"convert", data, "--force"});
    EXPECT_EQ(outcome.code, kExitOk) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.out.contains("5 records written")) << outcome.out.toStdString();
    // Five records give six line ends, as the text has one line more than there are records.
    EXPECT_EQ(Content(text).count("\r\n"), 6);

    QFile::remove(text);
    // The link's target does not exist, so a check that follows the link finds nothing there. The
    // command must notice the link itself, or it would create elsewhere.txt through it.
    ASSERT_TRUE(QFile::link(dir_.File(QStringLiteral("elsewhere.txt")), text));
    EXPECT_EQ(Triggers({"convert", data}).code, kExitFailed);
    EXPECT_FALSE(QFileInfo::exists(dir_.File(QStringLiteral("elsewhere.txt"))));
    // The two entries are run.dat and the link. QDir::System is needed because Qt leaves a link
    // with a missing target out of a plain file listing. A leftover temporary file would make it
    // three.
    EXPECT_EQ(QDir(dir_.Path()).entryList(QDir::Files | QDir::System).size(), 2)
        << "nothing left behind";
}

// The progress goes to a terminal only, and its line is cleared before the command's own lines.
TEST_F(CliTriggers, ConvertShowsItsProgressOnATerminalOnly) {
    const QString data = Recording("long.dat", 10000);
    for (const bool terminal : {false, true}) {
        // Removes the text of the first pass, since the second would otherwise be refused without
        // --force. In the first pass there is nothing to remove, which does no harm.
        QFile::remove(dir_.File(QStringLiteral("long.txt")));
        const Outcome outcome = Triggers({"convert", data}, {}, terminal);
        ASSERT_EQ(outcome.code, kExitOk) << outcome.err.toStdString();
        if (!terminal) {
            EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
            continue;
        }
        // The carriage return puts the cursor at the start of the line, so each progress text is
        // drawn over the one before it.
        const QString label = QStringLiteral("\rConverting %1: ").arg(data);
        EXPECT_TRUE(outcome.err.startsWith(label)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(label + QStringLiteral("100%")));
        // Ending on a carriage return leaves the cursor in the first column, where the next output
        // to the terminal starts.
        EXPECT_TRUE(outcome.err.endsWith(QLatin1Char('\r'))) << outcome.err.toStdString();
    }
}

} // namespace
} // namespace velmora::cli
