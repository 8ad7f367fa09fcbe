// Every writer of the tools on a file system that is full: the old file stays as it was, no
// temporary file is left behind, the reason ("No space left on device") reaches the caller and
// the command fails (a session recording ends and the session goes on). The file system is a small
// tmpfs mounted in a private mount namespace; the outer test sets it up and runs the FullDiskInside
// tests of this program inside it. Standard output on a full device (/dev/full) fails every command
// that prints data the same way.
#include "capture/RecordedSession.h"
#include "capture/SessionRecorder.h"
#include "cli/CliMain.h"
#include "cli/ControllerSession.h"
#include "cli/ExitCodes.h"
#include "config/ConfigXml.h"
#include "config/ParameterStore.h"
#include "config/SpiHeader.h"
#include "config/settings/ToolSettings.h"
#include "link/Commands.h"
#include "link/DeviceChoice.h"
#include "machine/catalogue/MachineModels.h"
#include "machine/configuration/ConfigWorkflow.h"
#include "machine/zoomlog/ZoomLogger.h"
#include "support/TempDir.h"
#include "xml/SAXWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <array>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora {
namespace {

const char* const kInsideVariable = "VELMORA_FULL_DISK_DIR";
const QString kNoSpace = QStringLiteral("No space left on device");

QString InsideFolder() {
    return qEnvironmentVariable(kInsideVariable);
}

void WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadRaw(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Takes the last free block of the file system that folder is on.
void FillUp(const QString& folder) {
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
}

struct CliRun {
    int code = -1;
    QString err;
};

CliRun Cli(const QStringList& args) {
    CliRun run;
    QString input;
    QString output;
    QTextStream in(&input);
    QTextStream out(&output);
    QTextStream err(&run.err);
    run.code = cli::RunCli(args, in, out, err);
    err.flush();
    return run;
}

// A writer: replaces the file at path, gives false and the reason when it could not.
using Writer = std::function<bool(const QString& path, QString& error)>;

Writer CliWriter(std::function<QStringList(const QString& path)> args) {
    return [args](const QString& path, QString& error) {
        const CliRun run = Cli(args(path));
        error = run.err;
        // A write that failed is exit code 1, as docs/cli.md lists it.
        EXPECT_EQ(run.code, cli::kExitFailed) << run.err.toStdString();
        return run.code == cli::kExitOk;
    };
}

TEST(FullDiskInside, EveryWriterKeepsTheOldFileAndSaysWhy) {
    const QString folder = InsideFolder();
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs inside the file system that FullDisk sets up";
    }
    test::TempDir sources; // inputs live on an ordinary file system
    const config::ParameterSet set;
    ASSERT_TRUE(config::WriteSpiHeader(sources.File("in.spiheader"),
                                       {set.snModel, set.define, set.tuning, set.accessory}));
    WriteRaw(sources.File("boot.bin"), QByteArray(20000, 'b'));
    WriteRaw(sources.File("manifest.json"),
             R"({"components": [{"tag": "P2LB", "children": [
                 {"tag": "BOOT", "version": "1.0.0", "payload": "boot.bin"}]}]})");
    const QString model = QString(machine::MachineModels().front().displayName);
    std::unique_ptr<config::ToolSettings> settings;

    const struct {
        const char* name;
        const char* file;
        Writer write;
        std::function<void(const QString& path)> prepare = {};
        const char* input = nullptr; // a file of the case's own beside the output, kept
    } writers[] = {
        {"XML document", "doc.xml",
         [](const QString& path, QString& error) {
             const xmlc::Document document{xmlc::MakeElement("r", QString(3000, u'x'))};
             return xmlc::WriteDocument(path, document, &error);
         }},
        {"configuration XML", "c.configxml",
         [&](const QString& path, QString& error) {
             return config::WriteConfiguration(path, config::kAllSections, set, "t", &error);
         }},
        {".spiheader", "c.spiheader",
         [&](const QString& path, QString& error) {
             return config::WriteSpiHeader(
                 path, {set.snModel, set.define, set.tuning, set.accessory}, &error);
         }},
        {"settings file", "settings.cfg",
         [&](const QString&, QString& error) {
             // The store was opened (and its lock taken) before the disk filled up.
             return settings &&
                    settings->SetValue(config::kTuneConfigPathKey, QString(3000, u'p')) &&
                    settings->Save(&error);
         },
         [&](const QString& path) {
             settings = std::make_unique<config::ToolSettings>(path);
             ASSERT_TRUE(settings->OpenSection(config::kOpenSaveSection, true));
         }},
        {"config convert", "out.configxml", CliWriter([&](const QString& path) {
             return QStringList{"config", "convert", sources.File("in.spiheader"), path};
         })},
        {"config save", "saved.spiheader", CliWriter([](const QString& path) {
             return QStringList{"--device", "sim", "config", "save", path};
         })},
        {"models export", "model.configxml", CliWriter([&](const QString& path) {
             return QStringList{"models", "export", model, path};
         })},
        {"pkg build", "fw.pkg", CliWriter([&](const QString& path) {
             return QStringList{"pkg", "build", sources.File("manifest.json"), "-o", path};
         })},
        // The text is written beside the recording, so the recording is on the full disk too.
        {"triggers convert", "run.txt", CliWriter([&](const QString&) {
             return QStringList{"triggers", "convert", folder + QStringLiteral("/run.dat"),
                                "--force"};
         }),
         [&](const QString&) {
             WriteRaw(folder + QStringLiteral("/run.dat"), QByteArray(100 * 48, '\0'));
         },
         "run.dat"},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(writer.file);
        QFile::remove(folder + QStringLiteral("/filler"));
        // The old file: a settings file must be usable to be kept as it is.
        const QByteArray old = QByteArray(writer.file) == "settings.cfg"
                                   ? QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0", 12)
                                   : QByteArray("the old file");
        WriteRaw(path, old);
        if (writer.prepare) {
            writer.prepare(path);
        }
        FillUp(folder);
        QString error;
        EXPECT_FALSE(writer.write(path, error));
        EXPECT_TRUE(error.contains(kNoSpace)) << error.toStdString();
        EXPECT_EQ(ReadRaw(path), old);
        settings.reset();
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeAll(QStringLiteral("filler"));
        left.removeAll(QString::fromLatin1(writer.file));
        left.removeAll(QString::fromLatin1(writer.file) + QStringLiteral(".backup"));
        left.removeAll(QString::fromLatin1(writer.input));
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".backup"));
        if (writer.input != nullptr) {
            QFile::remove(folder + QLatin1Char('/') + QLatin1String(writer.input));
        }
    }
}

// A recorder whose file stops taking frames says why: the reason is taken before the file is cut
// back to its whole frames (cutting it clears the reason).
TEST(FullDiskInside, ARecorderSaysWhyItsFileStoppedTakingFrames) {
    const QString folder = InsideFolder();
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs inside the file system that FullDisk sets up";
    }
    QFile::remove(folder + QStringLiteral("/filler"));
    std::mutex mutex;
    QString failure;
    machine::ZoomLogger logger(
        [](machine::ZoomLogger::Frame& frame, std::size_t& received) {
            frame.fill(0x5A);
            received = frame.size();
            return true;
        },
        [&](const QString& message) {
            std::lock_guard lock(mutex);
            failure = message;
        });
    QString error;
    ASSERT_TRUE(logger.StartFile(folder + QStringLiteral("/zoom.dat"), error))
        << error.toStdString();
    logger.SetLoggingWanted(true);
    FillUp(folder);
    for (int wait = 0; wait < 3000 && !logger.WriteFailed(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    logger.Stop();
    ASSERT_TRUE(logger.WriteFailed());
    std::lock_guard lock(mutex);
    EXPECT_TRUE(failure.contains(kNoSpace)) << failure.toStdString();
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("/zoom.dat")).size() % 96, 0);
    QFile::remove(folder + QStringLiteral("/zoom.dat"));
}

// A session recording on a disk that fills: the recording ends with the reason, the session
// goes on, and the file holds whole records up to the last transfer that fitted.
TEST(FullDiskInside, ASessionRecordingEndsAndTheSessionGoesOn) {
    const QString folder = InsideFolder();
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs inside the file system that FullDisk sets up";
    }
    QFile::remove(folder + QStringLiteral("/filler"));
    const QString path = folder + QStringLiteral("/s.pcap");
    capture::SessionRecorder recorder;
    QString error;
    ASSERT_TRUE(recorder.Start(path, std::int64_t{1} << 30, &error)) << error.toStdString();
    FillUp(folder);
    cli::ControllerSession session(&recorder);
    ASSERT_TRUE(
        session.Connect(link::DeviceChoice{link::DeviceChoice::Kind::Simulated, {}, 0, {}}, error))
        << error.toStdString();
    std::array<std::uint8_t, link::kMachineStatusSize> record{};
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(link::CMD_READ_STATUS(session.Link(), record)) << "exchange " << i;
    }
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_TRUE(recorder.EndReason().contains(kNoSpace)) << recorder.EndReason().toStdString();
    recorder.Stop();
    EXPECT_EQ(QFileInfo(path).size(), recorder.Size());
    const auto recorded = capture::ReadRecordedSession(path, &error);
    ASSERT_TRUE(recorded) << error.toStdString();
    EXPECT_FALSE(recorded->endedInsideRecord);
    QFile::remove(path);
    QFile::remove(folder + QStringLiteral("/filler"));
}

TEST(FullDiskInside, DeleteErasesNothingWhenItsBackupFails) {
    const QString folder = InsideFolder();
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs inside the file system that FullDisk sets up";
    }
    cli::ControllerSession session;
    QString error;
    ASSERT_TRUE(session.Connect(*link::ParseDeviceChoice(QStringLiteral("sim"), nullptr), error))
        << error.toStdString();
    config::ParameterStore store;
    ASSERT_TRUE(store.ReadAllParameters(session.Link()));
    const config::ParameterSet before = store.read;
    QFile::remove(folder + QStringLiteral("/filler"));
    FillUp(folder);

    machine::DeleteRequest request{
        true, true, true, true, true, true, folder + QStringLiteral("/backup.spiheader")};
    const machine::WorkflowResult result =
        machine::DeleteConfiguration(session.Link(), store, request);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(kNoSpace)) << result.message.toStdString();
    EXPECT_FALSE(QFile::exists(request.backupPath));

    config::ParameterStore after;
    ASSERT_TRUE(after.ReadAllParameters(session.Link()));
    EXPECT_EQ(after.read.define, before.define);
    EXPECT_EQ(after.read.tuning, before.tuning);
    EXPECT_EQ(config::RecordBytes(after.read.snModel), config::RecordBytes(before.snModel));
    EXPECT_EQ(config::RecordBytes(after.read.accessory), config::RecordBytes(before.accessory));
}

// Standard output that takes nothing (a full disk, here /dev/full): every command that prints
// data ends with exit code 1 and the reason, never 0 with an empty file.
TEST(FullOutput, EveryCommandThatPrintsFailsWhenItsOutputIsLost) {
    test::TempDir sources;
    const config::ParameterSet set;
    ASSERT_TRUE(config::WriteSpiHeader(sources.File("in.spiheader"),
                                       {set.snModel, set.define, set.tuning, set.accessory}));
    WriteRaw(sources.File("zoom.dat"), QByteArray(2000 * 96, '\0'));
    const QStringList commands[] = {
        {"--help"},
        {"models", "list"},
        {"config", "show", sources.File("in.spiheader")},
        {"zoom", "show", sources.File("zoom.dat")},
        {"--device", "sim", "status"},
        {"--device", "sim", "versions"},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QFile full(QStringLiteral("/dev/full"));
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        QString input;
        QString errors;
        QTextStream in(&input);
        QTextStream out(&full);
        QTextStream err(&errors);
        EXPECT_EQ(cli::RunCli(args, in, out, err), cli::kExitFailed);
        err.flush();
        EXPECT_TRUE(errors.contains(QStringLiteral("the output could not be written: ") + kNoSpace))
            << errors.toStdString();
        EXPECT_EQ(errors.count(QStringLiteral("could not be written")), 1);
    }
}

// Sets up a tiny tmpfs in a private mount namespace and runs the tests above inside it: one of
// 64 KiB and one of 8 KiB, where hardly more than the old file fits.
TEST(FullDisk, EveryWriterOnATinyFileSystem) {
    if (!InsideFolder().isEmpty()) {
        GTEST_SKIP() << "already inside";
    }
    if (QProcess::execute(QStringLiteral("unshare"), {"-m", "true"}) != 0) {
        GTEST_SKIP() << "this machine allows no private mount namespace (unshare -m)";
    }
    for (const char* size : {"64k", "8k"}) {
        SCOPED_TRACE(size);
        test::TempDir mountPoint;
        QProcess inside;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInsideVariable), mountPoint.Path());
        inside.setProcessEnvironment(environment);
        inside.setProcessChannelMode(QProcess::MergedChannels);
        inside.start(QStringLiteral("unshare"),
                     {"-m", "sh", "-c",
                      "mount -t tmpfs -o size=\"$2\" velmora-full \"$0\" || exit 77; "
                      "exec \"$1\" --gtest_filter='FullDiskInside.*'",
                      mountPoint.Path(), QCoreApplication::applicationFilePath(), size});
        ASSERT_TRUE(inside.waitForFinished(240000));
        const QString log = QString::fromLocal8Bit(inside.readAll());
        if (inside.exitCode() == 77) {
            GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << log.toStdString();
        }
        EXPECT_EQ(inside.exitCode(), 0) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("[  PASSED  ] 4 tests"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("SKIPPED"))) << log.toStdString();
    }
}

} // namespace
} // namespace velmora
