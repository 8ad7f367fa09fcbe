// velmora-cli as a process of its own, where only a process shows the fault: standard output on
// a full device, readers given a pipe that no one writes, and SIGINT or SIGTERM during a long
// conversion (the text file is not written; the lines printed are whole), a tuning capture
// (the samples taken are written whole) or a move awaited (every axis is stopped first).
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kWaitMs = 30000; // generous: the sanitizer builds start slowly

struct CliRun {
    bool finished = false;
    int exit = -1;
    QString err;
};

CliRun Finish(QProcess& cli) {
    CliRun run;
    run.finished = (cli.state() == QProcess::NotRunning || cli.waitForFinished(kWaitMs)) &&
                   cli.exitStatus() == QProcess::NormalExit;
    run.exit = cli.exitCode();
    run.err = QString::fromLocal8Bit(cli.readAllStandardError());
    return run;
}

// Sends the signal and waits for the program to end, as a user who presses Ctrl+C again when
// nothing happens: the signal goes again every 5 s while the program runs. Under ThreadSanitizer
// a signal can stay undelivered (it defers signals to the calls it intercepts; seen once, in a
// loaded run, as a 512 MB zoom show that ran to its end); a program that handles the first one
// ends long before a second is sent.
bool Interrupt(QProcess& cli, int number) {
    for (int sent = 0; sent < 24; ++sent) {
        if (::kill(static_cast<pid_t>(cli.processId()), number) != 0) {
            return false;
        }
        if (cli.waitForFinished(5000)) {
            return true;
        }
    }
    return false;
}

void StartCli(QProcess& cli, const QStringList& args) {
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(VELMORA_CLI_PROGRAM), args);
}

// A sparse file of size bytes: long to convert, nothing on the disk.
QString Sparse(const velmora::test::TempDir& dir, const char* name, qint64 size) {
    QFile file(dir.File(QLatin1String(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(file.resize(size));
    return file.fileName();
}

// Waits until ready() holds (the command is under way) or the process ended; true in the first
// case.
bool WaitUntil(QProcess& cli, const std::function<bool()>& ready) {
    for (int waited = 0; waited < kWaitMs; waited += 10) {
        if (ready()) {
            return true;
        }
        if (cli.waitForFinished(10)) {
            return false;
        }
    }
    return false;
}

// True when the process holds a file in folder open other than input.
bool HoldsAFileIn(const QProcess& cli, const QString& folder, const QString& input) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(cli.processId()));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(folder + QLatin1Char('/')) && target != input) {
            return true;
        }
    }
    return false;
}

TEST(CliProcess, StandardOutputOnAFullDeviceFailsTheCommand) {
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"models", "list"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess cli;
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        StartCli(cli, args);
        const CliRun run = Finish(cli);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exit, 1);
        EXPECT_TRUE(run.err.contains("the output could not be written: No space left on device"))
            << run.err.toStdString();
    }
}

// Opening a pipe for reading waits for a writer; the readers refuse it without opening it so.
TEST(CliProcess, APipeThatNoOneWritesIsRefusedAtOnce) {
    velmora::test::TempDir dir;
    const QString fifo = dir.File(QStringLiteral("fifo.dat"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QStringList& args :
         {QStringList{"triggers", "convert", fifo}, QStringList{"zoom", "show", fifo}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess cli;
        StartCli(cli, args);
        const CliRun run = Finish(cli);
        ASSERT_TRUE(run.finished) << "still waiting for the pipe";
        EXPECT_EQ(run.exit, 2);
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
    }
}

struct SignalCase {
    int number;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(CliSignalTest, AConversionStopsWithoutWritingItsTextFile) {
    velmora::test::TempDir dir;
    const QString data = Sparse(dir, "run.dat", qint64{512} << 20);
    QProcess cli;
    StartCli(cli, {"triggers", "convert", data});
    // The conversion is under way once the process holds its temporary text file open (it may
    // have no name: Linux makes it unnamed until it is put in place).
    ASSERT_TRUE(WaitUntil(cli, [&] { return HoldsAFileIn(cli, dir.Path(), data); }))
        << cli.readAllStandardError().toStdString();
    ASSERT_TRUE(Interrupt(cli, GetParam().number));
    const CliRun run = Finish(cli);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("was not written")) << run.err.toStdString();
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"run.dat"});
}

TEST_P(CliSignalTest, AShownLogStopsAfterWholeLines) {
    velmora::test::TempDir dir;
    const QString log = Sparse(dir, "zoom.dat", qint64{512} << 20);
    const QString text = dir.File(QStringLiteral("zoom.txt"));
    QProcess cli;
    cli.setStandardOutputFile(text);
    StartCli(cli, {"zoom", "show", log});
    ASSERT_TRUE(WaitUntil(cli, [&] { return QFileInfo(text).size() > 0; }))
        << cli.readAllStandardError().toStdString();
    ASSERT_TRUE(Interrupt(cli, GetParam().number));
    const CliRun run = Finish(cli);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("stopped after")) << run.err.toStdString();
    QFile shown(text);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    const QByteArray bytes = shown.readAll();
    EXPECT_TRUE(bytes.endsWith('\n'));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_GE(lines.size(), 3); // the header, at least one sample, the empty rest
    EXPECT_EQ(lines[lines.size() - 2],
              QByteArray::number(lines.size() - 3) + "\t0\t0\t0\t0\t0\t0\t0\t0");
}

// A capture that runs for minutes, ended by the signal once it is under way: the process ends
// on its own with exit code 1, and the file holds whole lines, as many samples as it says; or,
// when the signal came before the first sample, there is no file and it says so.
TEST_P(CliSignalTest, ATuningCaptureKeepsWhatItTook) {
    velmora::test::TempDir dir;
    const QString file = dir.File(QStringLiteral("x.csv"));
    QProcess cli;
    StartCli(cli, {"--device", "sim", "tuning", "capture", "--axis", "X", "--period", "20",
                   "--count", "100000", "-o", file, "--format", "csv"});
    QString err;
    ASSERT_TRUE(WaitUntil(cli, [&] {
        err += QString::fromLocal8Bit(cli.readAllStandardError());
        return err.contains(QStringLiteral("Ctrl+C stops."));
    })) << err.toStdString();
    QThread::msleep(200); // a few samples of 20 ms
    ASSERT_TRUE(Interrupt(cli, GetParam().number));
    const CliRun run = Finish(cli);
    ASSERT_TRUE(run.finished) << "ended by the signal itself";
    EXPECT_EQ(run.exit, 1);
    err += run.err;
    EXPECT_TRUE(err.contains(QStringLiteral("(Ctrl+C or SIGTERM)"))) << err.toStdString();
    const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly)) {
        EXPECT_TRUE(err.contains(QStringLiteral("no file was written"))) << err.toStdString();
        return;
    }
    const QByteArray bytes = written.readAll();
    // Three lines say what was captured (axis, gains, period), then the names and the samples.
    EXPECT_TRUE(bytes.startsWith("# axis: X\r\n")) << bytes.left(200).toStdString();
    const qsizetype names = bytes.indexOf("time,LinPosCmd");
    ASSERT_GT(names, 0);
    EXPECT_EQ(bytes.left(names).count("\r\n"), 3);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const qsizetype samples = bytes.mid(names).count("\r\n") - 1;
    EXPECT_TRUE(out.startsWith(QStringLiteral("%1 samples of the X axis written").arg(samples)))
        << out.toStdString();
}

// A move of minutes awaited with --wait: the signal stops every axis before the process ends,
// with exit code 1.
TEST_P(CliSignalTest, AnAwaitedMoveStopsEveryAxisFirst) {
    QProcess cli;
    StartCli(cli, {"--device", "sim", "move", "--axis", "X", "--to", "10", "--velocity", "1",
                   "--wait", "--yes"});
    QString out;
    ASSERT_TRUE(WaitUntil(cli, [&] {
        out += QString::fromLocal8Bit(cli.readAllStandardOutput());
        return out.contains(QStringLiteral("Move sent"));
    })) << cli.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(cli.processId()), GetParam().number), 0);
    const CliRun run = Finish(cli);
    ASSERT_TRUE(run.finished) << "ended by the signal itself";
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, QStringLiteral("stopped (Ctrl+C or SIGTERM): every axis was stopped\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGTERM, "SIGTERM"}),
                         [](const auto& signal) { return std::string(signal.param.name); });

} // namespace
