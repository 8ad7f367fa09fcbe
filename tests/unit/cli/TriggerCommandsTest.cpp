// velmora-cli's triggers and sync subcommands against the simulated controller: their exit
// codes, sync apply/show/disable reaching the controller, a recording stopped as Ctrl+C stops
// it keeping every whole record, and the conversion of a recording.

#include "cli/TriggerCommands.h"

#include "cli/ExitCodes.h"
#include "support/TempDir.h"
#include "unit/machine/triggers/SimController.h"

#include <QFile>
#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using machine::test::RecordsIn;
using machine::test::SimController;

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

class CliTriggers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    LinkProvider Connected() {
        return [this](QString&) { return &controller_.Link(); };
    }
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
    Outcome Triggers(const QStringList& args, const std::function<bool()>& stop = {}) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.code = RunTriggersCommand(args, TriggerCommandIo{out, err, stop}, Connected());
        return run;
    }
    records::SyncSettings ControllerSettings() {
        std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
        EXPECT_TRUE(link::CMD_READ_SYNC_SETTINGS(controller_.Link(), bytes));
        return records::DecodeSyncSettings(bytes);
    }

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
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"show", "extra"}, true, kExitUsage},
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
    EXPECT_EQ(s.enableMask, 0x1U | (1U << 2) | (1U << 20));
    EXPECT_EQ(s.edgeMask, (1U << 2) | (1U << 3));
    EXPECT_EQ(s.channel2Outputs, 1U << 5);
    EXPECT_EQ(s.channel1Input, 1U << 2);
    EXPECT_EQ(s.triggerPeriod, 400'000U);
    EXPECT_EQ(s.triggerCount, 9U);
    EXPECT_EQ(s.action, 1);

    const Outcome shown = Sync({"show"}, Connected());
    EXPECT_TRUE(shown.out.contains("Signals:        sync-probe (falling), ring-out (rising)"))
        << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("LB <-- ZB cam2-in1 (rising)")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("Periodic (Counted)"));

    ASSERT_EQ(Sync({"disable"}, Connected()).code, kExitOk);
    s = ControllerSettings();
    EXPECT_EQ(s.action, 0);
    EXPECT_EQ(s.enableMask, 0x1U | (1U << 2) | (1U << 20)) << "disable keeps the settings";

    // Without options, apply sends the controller's own settings again.
    ASSERT_EQ(Sync({"apply"}, Connected()).code, kExitOk);
    EXPECT_EQ(ControllerSettings().action, 1);
}

TEST_F(CliTriggers, RecordStoppedLikeCtrlCKeepsEveryWholeRecord) {
    ASSERT_EQ(Sync({"apply", "--signal", "exp-sync-in", "--hz", "1000"}, Connected()).code,
              kExitOk);
    const QString file = dir_.File(QStringLiteral("run.dat"));
    int asked = 0;
    // Each wait of the command moves machine time on; the fiftieth is the Ctrl+C.
    const Outcome run = Triggers({"record", "-o", file}, [&] {
        clock_->Advance(10ms);
        return ++asked >= 50;
    });
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes.size() % 48, 0);
    auto all = RecordsIn(bytes);
    EXPECT_TRUE(run.out.contains(QStringLiteral("%1 trigger records written").arg(all.size())));
    const auto rest = controller_.Drain();
    all.insert(all.end(), rest.begin(), rest.end());
    ASSERT_EQ(all.size(), controller_.TriggerCount());
    for (std::size_t i = 1; i < all.size(); ++i) {
        ASSERT_EQ(all[i].time - all[i - 1].time, 1'000'000U) << i;
    }

    // The same file again is refused: a recording never overwrites another.
    EXPECT_EQ(Triggers({"record", "-o", file}, [] { return true; }).code, kExitFailed);
    written.close();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    const Outcome converted = Triggers({"convert", file, "--input1", "coax-in"});
    EXPECT_EQ(converted.code, kExitOk) << converted.err.toStdString();
    EXPECT_TRUE(converted.out.contains("File Conversion Is Done!"));
    EXPECT_TRUE(QFile::exists(dir_.File(QStringLiteral("run.txt"))));
}

TEST_F(CliTriggers, TriggersUsage) {
    struct Case {
        QStringList args;
        int code;
    };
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
        const Outcome run = Triggers(c.args, [] { return true; });
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
    }
}

} // namespace
} // namespace velmora::cli
