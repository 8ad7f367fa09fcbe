// velmora-cli's zoom subcommands: a log of the simulated zoom device (in this process, and through
// velmora-sim's server while another tool holds the controller) holds whole frames only, also when
// Ctrl+C ends it; the exit codes (special inputs refused at once); and a log shown as tsv and
// csv, a piece at a time, stopped by Ctrl+C after whole lines, with its progress on a terminal.

#include "cli/ZoomCommands.h"

#include "cli/CliMain.h"
#include "cli/ControllerSession.h"
#include "cli/ExitCodes.h"
#include "link/CPH2DeviceFileInfo.h"
#include "link/records/VuvTelemetryFrame.h"
#include "machine/zoomlog/ZoomLogReader.h"
#include "machine/zoomlog/ZoomLogger.h"
#include "sim/SimBackend.h"
#include "sim/SimServerThread.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace velmora::cli {
namespace {

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

class CliZoom : public ::testing::Test {
protected:
    ZoomDeviceProvider Device() {
        return [this](QString&) -> link::CPH2DeviceFileInfo* {
            return machine::OpenZoomDevice(zoom_) ? &zoom_ : nullptr;
        };
    }
    static ZoomDeviceProvider NoDevice() {
        return [](QString& error) -> link::CPH2DeviceFileInfo* {
            error = QStringLiteral("no zoom device answered on usb");
            return nullptr;
        };
    }
    Outcome Zoom(const QStringList& args, const ZoomDeviceProvider& open,
                 const std::function<bool()>& stop = {}, bool terminal = false) {
        Outcome run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        run.code = RunZoomCommand(args, ZoomCommandIo{out, err, stop, terminal}, open);
        out.flush();
        err.flush();
        return run;
    }
    QString File(const char* name) const { return dir_.File(QLatin1String(name)); }

    std::shared_ptr<sim::SimulatedMachine> machine_ = sim::MakeRealTimeMachine();
    link::CPH2DeviceFileInfo zoom_{sim::MakeSimBackend(machine_)};
    velmora::test::TempDir dir_;
};

TEST_F(CliZoom, ExitCodes) {
    QFile taken(File("taken.dat"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    QFile empty(File("empty.dat"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(File("fifo.dat")).constData(), 0600), 0);
    struct Case {
        QStringList args;
        bool device;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{}, true, kExitUsage, "usage: zoom log"},
        {{"log"}, true, kExitUsage, "usage: zoom log"},
        {{"log", "-o", File("a.dat"), "--seconds", "0"}, true, kExitUsage, "usage: zoom log"},
        {{"log", "-o", File("a.dat"), "--seconds"}, true, kExitUsage, "usage: zoom log"},
        {{"log", "-o", File("a.dat")}, false, kExitNoController, "no zoom device answered"},
        {{"log", "-o", File("taken.dat"), "--seconds", "1"}, true, kExitFailed, "exists already"},
        {{"show"}, true, kExitUsage, "usage: zoom show"},
        {{"show", File("a.dat"), "--format", "xml"}, true, kExitUsage, "usage: zoom show"},
        {{"show", File("none.dat")}, true, kExitUsage, "Cannot open logging data!"},
        {{"show", File("empty.dat")}, true, kExitUsage, "Cannot open 0 length logging data!"},
        {{"show", File("fifo.dat")}, true, kExitUsage, "(not a regular file)"},
        {{"show", "/dev/zero"}, true, kExitUsage, "(not a regular file)"},
        {{"show", dir_.Path()}, true, kExitUsage, "(not a regular file)"},
    };
    for (const Case& c : cases) {
        const Outcome run = Zoom(c.args, c.device ? Device() : NoDevice());
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(File("a.dat")));
}

TEST_F(CliZoom, ALogHoldsWholeFramesOfTheDeviceAndShowsAsText) {
    const Outcome run = Zoom({"log", "--seconds", "1", "-o", File("z.dat")}, Device());
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const qint64 size = QFileInfo(File("z.dat")).size();
    ASSERT_GT(size, 0);
    EXPECT_EQ(size % 96, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("%1 zoom frames written to ").arg(size / 96)))
        << run.out.toStdString();

    // The frames are the device's: the lens rests at its initial position.
    QFile file(File("z.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto first = records::DecodeVuvTelemetryFrame(
        std::span<const std::uint8_t, 96>(reinterpret_cast<const std::uint8_t*>(bytes.data()), 96));
    const float rest =
        machine_->WithController([](sim::Controller& c) { return c.Zoom().Position(); });
    EXPECT_EQ(first.positionFeedback[3], rest);

    for (const auto& [format, separator] :
         {std::pair{"tsv", QLatin1Char('\t')}, std::pair{"csv", QLatin1Char(',')}}) {
        const Outcome shown = Zoom({"show", File("z.dat"), "--format", format}, NoDevice());
        ASSERT_EQ(shown.code, kExitOk) << shown.err.toStdString();
        const QStringList lines = shown.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1 + size / 96 * 4);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("index") + separator + "Pos Ref"));
        EXPECT_EQ(lines[4].split(separator).value(2).toFloat(), rest) << lines[4].toStdString();
        // A second of frames is more than one piece: the lines go on across pieces.
        ASSERT_GT(size, 96 * 700);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].section(separator, 0, 0), QString::number(i - 1));
        }
    }

    // Ctrl+C after the first piece: its lines, whole, and exit code 1.
    const Outcome stopped = Zoom({"show", File("z.dat")}, NoDevice(), [] { return true; });
    EXPECT_EQ(stopped.code, kExitFailed);
    EXPECT_TRUE(stopped.err.contains("stopped after 2728 samples")) << stopped.err.toStdString();
    EXPECT_EQ(stopped.out.count(QLatin1Char('\n')), 1 + 2728);
    EXPECT_TRUE(stopped.out.endsWith(QLatin1Char('\n')));

    const Outcome shown = Zoom({"show", File("z.dat")}, NoDevice(), {}, true);
    ASSERT_EQ(shown.code, kExitOk) << shown.err.toStdString();
    const QString label = QStringLiteral("\rReading %1: ").arg(File("z.dat"));
    EXPECT_TRUE(shown.err.startsWith(label)) << shown.err.toStdString();
    EXPECT_TRUE(shown.err.contains(label + QStringLiteral("100%"))) << shown.err.toStdString();
}

TEST_F(CliZoom, CtrlCEndsTheLogWithWholeFrames) {
    int asked = 0;
    const Outcome run = Zoom({"log", "-o", File("z.dat")}, Device(), [&] {
        // Ctrl+C once the log holds frames.
        return ++asked > 1 && QFileInfo(File("z.dat")).size() >= 10 * 96;
    });
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const qint64 size = QFileInfo(File("z.dat")).size();
    EXPECT_GE(size, 10 * 96);
    EXPECT_EQ(size % 96, 0);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("%1 zoom frames").arg(size / 96)));
}

// The device unplugged while the log runs: the log goes on once it is back (and only then), keeps
// every whole frame, and says when it was lost, when it came back and what was lost, with exit
// code 1. Each phase waits for the file to show the step before (no clock is trusted).
TEST_F(CliZoom, AnUnpluggedDeviceIsLoggedAgainOnceBackAndTheGapIsReported) {
    struct Case {
        const char* name;
        bool replug;
        const char* says;
    };
    const Case cases[] = {
        {"back", true, "and back at "},
        {"not back", false, "and was not back when the log ended at "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = File(c.name);
        const auto frames = [&path] { return QFileInfo(path).size() / 96; };
        machine_->Replug(link::ExchangeDevice::Zoom);
        int phase = 0;
        int polls = 0;
        qint64 atUnplug = 0;
        qint64 atReplug = 0;
        const Outcome run = Zoom({"log", "-o", path}, Device(), [&] {
            ++polls;
            if (phase == 0 && frames() >= 200) {
                machine_->Unplug(link::ExchangeDevice::Zoom);
                atUnplug = frames();
                phase = 1;
                polls = 0;
            } else if (phase == 1 && polls == 15) { // 15 checks of the log without the device
                atReplug = frames();
                if (c.replug) {
                    machine_->Replug(link::ExchangeDevice::Zoom);
                }
                phase = 2;
                polls = 0;
            } else if (phase == 2 && (frames() >= atReplug + 200 || !c.replug)) {
                return true;
            }
            return polls > 3000; // a log that never gets there ends the test
        });
        EXPECT_EQ(run.code, kExitFailed) << run.err.toStdString();
        ASSERT_EQ(phase, 2) << run.err.toStdString();
        const qint64 size = QFileInfo(path).size();
        EXPECT_EQ(size % 96, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("%1 zoom frames").arg(size / 96)));
        EXPECT_LE(atReplug - atUnplug, 1) << "nothing is logged while the device is away";
        if (c.replug) {
            EXPECT_GE(frames(), atReplug + 200) << "the log goes on once the device is back";
        } else {
            EXPECT_EQ(frames(), atReplug);
        }
        EXPECT_TRUE(run.err.contains(QRegularExpression(
            QStringLiteral("zoom log: the zoom device was unplugged at \\d+\\.\\d s "))))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_TRUE(
            run.err.contains(QRegularExpression(QStringLiteral(": [1-9]\\d* frames lost\n"))))
            << run.err.toStdString();
    }
}

// Through velmora-sim's server the zoom device is a device of its own: it is logged while
// another tool holds the controller.
TEST(CliZoomOverSocket, TheZoomDeviceIsLoggedBesideAToolOnTheController) {
    const auto machine = sim::MakeRealTimeMachine();
    sim::SimServerThread server(machine);
    const QString address = server.Listen(QStringLiteral("tcp://127.0.0.1:0"));
    ASSERT_FALSE(address.isEmpty());
    ControllerSession controller;
    QString error;
    ASSERT_TRUE(controller.Connect(*link::ParseDeviceChoice(address, nullptr), error))
        << error.toStdString();

    velmora::test::TempDir dir;
    QString input;
    QString output;
    QString errors;
    QTextStream in(&input);
    QTextStream out(&output);
    QTextStream err(&errors);
    const int code = RunCli({"--device", address, "zoom", "log", "--seconds", "1", "-o",
                             dir.File(QStringLiteral("z.dat"))},
                            in, out, err);
    err.flush();
    ASSERT_EQ(code, kExitOk) << errors.toStdString();
    const qint64 size = QFileInfo(dir.File(QStringLiteral("z.dat"))).size();
    EXPECT_GT(size, 0);
    EXPECT_EQ(size % 96, 0);
    EXPECT_TRUE(controller.Connected());
}

} // namespace
} // namespace velmora::cli
