// velmora-sim run as a service: started in the background with nothing on standard input, it
// keeps serving, answers a tool, and stops cleanly on a signal or the quit command, saying why.
// Standard output that nobody reads never stops it. A script drives it with velmora-cli: a
// move, a gain, a fault cleared, and a clearing refused while an e-stop is activated.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 30000; // generous: the sanitizer builds start slowly

// velmora-sim on a free local port, its output captured.
class SimService {
public:
    // Without input, standard input is the null device, so the simulator meets the end of input on
    // its first read. With input, QProcess keeps a pipe to it, and a test writes console commands
    // such as "quit" through Process().
    explicit SimService(bool withInput) {
        if (!withInput) {
            sim_.setStandardInputFile(QProcess::nullDevice());
        }
        // Port 0 lets the system pick a free port, so tests running at the same time do not
        // collide. The port is then known only from what the simulator prints, which is why a test
        // calls Address() before anything else.
        sim_.start(QStringLiteral(VELMORA_SIM_PROGRAM),
                   {QStringLiteral("--listen"), QStringLiteral("tcp://127.0.0.1:0")});
    }
    ~SimService() {
        // A failed ASSERT leaves the test at once with the simulator still running. It is killed
        // and waited for here, so that no process outlives its test.
        if (sim_.state() != QProcess::NotRunning) {
            sim_.kill();
            sim_.waitForFinished(kWaitMs);
        }
    }
    SimService(const SimService&) = delete;
    SimService& operator=(const SimService&) = delete;

    // The address from the "listening on" line, or empty when none came.
    QString Address() {
        static const QRegularExpression kListening(QStringLiteral("listening on (\\S+)"));
        // Ends when a whole line has come, or when waitForReadyRead gives up because the time
        // passed or the process ended. One line is taken from the output for each call, so the
        // address has to be on the first line and a test asks for it once.
        while (!sim_.canReadLine() && sim_.waitForReadyRead(kWaitMs)) {
        }
        const QRegularExpressionMatch m = kListening.match(QString::fromUtf8(sim_.readLine()));
        // The address runs up to the next white space, so the line's newline is not part of it. A
        // line that does not match gives an empty string, which the tests check before they go on.
        return m.hasMatch() ? m.captured(1) : QString();
    }

    QProcess& Process() { return sim_; }

private:
    QProcess sim_;
};

// The exit code stays -1 when the tool did not finish, a value no normal exit gives, so a
// comparison with 0 or 1 fails as it should.
struct CliResult {
    int exit = -1;
    QString out;
};

CliResult Status(const QString& address) {
    QProcess cli;
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(VELMORA_CLI_PROGRAM),
              {QStringLiteral("--device"), address, QStringLiteral("status")});
    // False both when the tool could not be started and when it ran out of time. If it still runs,
    // the QProcess destructor kills it on return.
    if (!cli.waitForFinished(kWaitMs)) {
        return {};
    }
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput())};
}

struct SignalCase {
    int number;
    const char* name;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages; without
// it the parameter would be printed as raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SimServiceSignalTest : public ::testing::TestWithParam<SignalCase> {};

// The status request comes after the simulator had its address printed and its input at the end,
// so an answer shows that the end of input did not stop it. Only then is the signal sent.
TEST_P(SimServiceSignalTest, ServesAfterTheEndOfInputAndStopsOnTheSignal) {
    SimService sim(false);
    const QString address = sim.Address();
    ASSERT_FALSE(address.isEmpty()) << sim.Process().readAllStandardError().toStdString();

    const CliResult status = Status(address);
    EXPECT_EQ(status.exit, 0);
    EXPECT_TRUE(status.out.contains(QLatin1String("Machine state:"))) << status.out.toStdString();
    // This must stop the test and not just note a failure: processId() is 0 for a process that has
    // ended, and kill() with 0 would signal the test's own process group.
    ASSERT_EQ(sim.Process().state(), QProcess::Running);

    ::kill(static_cast<pid_t>(sim.Process().processId()), GetParam().number);
    ASSERT_TRUE(sim.Process().waitForFinished(kWaitMs));
    // A signal left to its default action would be reported as CrashExit, so a normal exit with
    // code 0 shows that the simulator handled it.
    EXPECT_EQ(sim.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.Process().exitCode(), 0);
    // The whole of standard error is compared, so a further message of any kind fails the test as
    // well.
    EXPECT_EQ(
        QString::fromUtf8(sim.Process().readAllStandardError()),
        QStringLiteral("velmora-sim: stopping: received %1\n").arg(QLatin1String(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Signals, SimServiceSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<SignalCase>& c) {
                             // The name becomes the end of the test's name, so it has to be unique
                             // and made of letters and digits.
                             return std::string(c.param.name);
                         });

TEST(SimServiceTest, TheQuitCommandStopsItAndSaysSo) {
    SimService sim(true);
    ASSERT_FALSE(sim.Address().isEmpty());

    sim.Process().write("quit\n");
    ASSERT_TRUE(sim.Process().waitForFinished(kWaitMs));
    EXPECT_EQ(sim.Process().exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(sim.Process().readAllStandardError()),
              QStringLiteral("velmora-sim: stopping: quit command\n"));
}

// velmora-cli --device address ARGS..., its exit code, standard output and standard error.
struct CliRun {
    int exit = -1;
    QString out;
    QString err;
};

CliRun Cli(const QString& address, const QStringList& args) {
    QProcess cli;
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(VELMORA_CLI_PROGRAM),
              QStringList{QStringLiteral("--device"), address} + args);
    // A tool that hangs is killed and reaped, and the caller sees exit code -1 with both texts
    // empty.
    if (!cli.waitForFinished(kWaitMs)) {
        cli.kill();
        cli.waitForFinished(kWaitMs);
        return {};
    }
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// Asks "faults --json" until its answer satisfies holds; false when it never did.
bool FaultsUntil(const QString& address, const std::function<bool(const QJsonObject&)>& holds) {
    // Up to 100 tries with 100 ms between them, so about 10 s of pauses plus the time the tool
    // itself takes.
    for (int i = 0; i < 100; ++i) {
        const CliRun run = Cli(address, {QStringLiteral("faults"), QStringLiteral("--json")});
        // A failed run counts as "not yet": holds sees the output only of a run that exited with
        // 0.
        if (run.exit == 0 && holds(QJsonDocument::fromJson(run.out.toUtf8()).object())) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

// The axis is an index into the "axes" array; the tests here use 1 for Y.
bool AxisFaulted(const QJsonObject& faults, int axis) {
    return faults.value(QStringLiteral("axes"))
        .toArray()[axis]
        .toObject()
        .value(QStringLiteral("faulted"))
        .toBool();
}

TEST(SimServiceTest, AScriptMovesAnAxisSetsAGainAndClearsAFault) {
    SimService sim(true);
    const QString address = sim.Address();
    ASSERT_FALSE(address.isEmpty());
    // The address can be known before the machine reports Idle, so the script waits for that state
    // before it asks for a move.
    ASSERT_TRUE(FaultsUntil(address, [](const QJsonObject& f) {
        return f.value(QStringLiteral("machineStateName")).toString() == QStringLiteral("Idle");
    }));

    // The tool's input is the null device, so nobody can answer a question: "--yes" confirms
    // beforehand. With "--wait" it returns after the axis has settled, which lets the position be
    // read straight away below.
    CliRun run = Cli(address, {"move", "--axis", "Y", "--to", "110", "--wait", "--yes"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.startsWith(QStringLiteral("The machine will move: the Y axis to 110 mm.\n")));
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("The Y axis settled.\n"))) << run.out.toStdString();
    run = Cli(address, {"status", "--json"});
    ASSERT_EQ(run.exit, 0) << run.err.toStdString();
    const QJsonObject y =
        QJsonDocument::fromJson(run.out.toUtf8()).object().value("axes").toArray()[1].toObject();
    EXPECT_NEAR(y.value("positionMm").toDouble(), 110.0, 0.01) << run.out.toStdString();

    run = Cli(address, {"param", "set", "--axis", "Y", "fVelKp=33"});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    run = Cli(address, {"param", "get", "--axis", "Y", "fVelKp"});
    EXPECT_EQ(run.out, QStringLiteral("fVelKp=33\n")) << run.err.toStdString();

    // Console commands and the tool's requests reach the simulator by different ways. That the
    // line is written does not mean it has been carried out, so the fault is polled for before the
    // next step relies on it.
    sim.Process().write("fault y following\n");
    ASSERT_TRUE(sim.Process().waitForBytesWritten(kWaitMs));
    ASSERT_TRUE(FaultsUntil(address, [](const QJsonObject& f) { return AxisFaulted(f, 1); }));
    // The axis stands at 110 mm, so 100 would be a real move; the fault alone is what refuses it.
    run = Cli(address, {"move", "--axis", "Y", "--to", "100", "--yes"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_TRUE(run.err.contains("the Y axis is faulted (Following)")) << run.err.toStdString();
    run = Cli(address, {"faults", "clear"});
    EXPECT_EQ(run.exit, 0) << run.err.toStdString();
    EXPECT_TRUE(FaultsUntil(address, [](const QJsonObject& f) { return !AxisFaulted(f, 1); }));

    sim.Process().write("estop press software\n");
    ASSERT_TRUE(sim.Process().waitForBytesWritten(kWaitMs));
    ASSERT_TRUE(FaultsUntil(address, [](const QJsonObject& f) {
        return f.value(QStringLiteral("eStopActivated")).toBool();
    }));
    // The same command succeeded above with a fault present; the e-stop is what makes it fail now.
    run = Cli(address, {"faults", "clear"});
    EXPECT_EQ(run.exit, 1);
    EXPECT_EQ(run.err, QStringLiteral("The Estop must be released before faults can be cleared\n"));
}

// The reading end of a FIFO that velmora-sim writes its standard output to; the test reads it
// only when it says so.
class UnreadOutput {
public:
    explicit UnreadOutput(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0) {
            // Without O_NONBLOCK the open would wait for a writer, and the simulator is started
            // only later. O_CLOEXEC keeps the child from inheriting a reading end of its own
            // output. If either call fails, fd_ stays -1 and Open() tells the test.
            fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
    }
    ~UnreadOutput() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    UnreadOutput(const UnreadOutput&) = delete;
    UnreadOutput& operator=(const UnreadOutput&) = delete;

    bool Open() const { return fd_ >= 0; }

    // Bytes written and not read yet.
    int Waiting() const {
        int bytes = 0;
        return ::ioctl(fd_, FIONREAD, &bytes) == 0 ? bytes : 0;
    }
    int Capacity() const { return ::fcntl(fd_, F_GETPIPE_SZ); }

    // Everything read until text has come (or kWaitMs passed without it).
    QString ReadUntil(const QString& text) {
        QString seen;
        // The search covers all that was read so far, so text split over two reads is still found.
        // The result may go on past the text, since Drain() takes whatever is there. The time
        // limit applies to each wait for data and starts anew when some arrives.
        while (!seen.contains(text)) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, kWaitMs) != 1) {
                break;
            }
            seen += Drain();
        }
        return seen;
    }

    QString Drain() {
        QByteArray bytes;
        char piece[4096];
        ssize_t got = 0;
        // The descriptor does not block, so the loop ends with -1 once the pipe is empty, or with
        // 0 when no writer has it open.
        while ((got = ::read(fd_, piece, sizeof piece)) > 0) {
            bytes.append(piece, got);
        }
        return QString::fromUtf8(bytes);
    }

private:
    int fd_ = -1;
};

TEST(SimServiceTest, OutputNobodyReadsNeverStopsTheService) {
    QTemporaryDir dir;
    // The FIFO has to exist before the simulator starts; otherwise QProcess would create an
    // ordinary file under that name, which never fills up.
    UnreadOutput output(dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(output.Open());
    // A plain QProcess and not SimService, which has QProcess collect the output and so would keep
    // reading it.
    QProcess sim;
    sim.setStandardOutputFile(dir.filePath(QStringLiteral("out")));
    sim.start(QStringLiteral(VELMORA_SIM_PROGRAM),
              {QStringLiteral("--listen"), QStringLiteral("tcp://127.0.0.1:0")});
    static const QRegularExpression kListening(QStringLiteral("listening on (\\S+)\n"));
    const QRegularExpressionMatch listening =
        kListening.match(output.ReadUntil(QStringLiteral("\n")));
    ASSERT_TRUE(listening.hasMatch()) << sim.readAllStandardError().toStdString();
    const QString address = listening.captured(1);

    // Far more answers than the pipe holds; the test does not read them.
    for (int i = 0; i < 300; ++i) {
        sim.write("help\n");
    }
    ASSERT_TRUE(sim.waitForBytesWritten(kWaitMs));
    // Lines fill the pipe's pages only as far as whole lines fit, so "full" is well below its
    // capacity; half of it is reached either way.
    const int filling = output.Capacity() / 2;
    // Polls every 10 ms for up to 3000 rounds, about 30 s. With a capacity of 65536 bytes, for
    // example, it waits for 32768 unread ones.
    for (int wait = 0; wait < 3000 && output.Waiting() < filling; ++wait) {
        ::usleep(10000);
    }
    ASSERT_GE(output.Waiting(), filling) << "the pipe fills up";

    const CliResult status = Status(address);
    EXPECT_EQ(status.exit, 0) << "the simulator answers while its output is full";
    EXPECT_TRUE(status.out.contains(QLatin1String("Machine state:"))) << status.out.toStdString();

    // Read again, the output says how many lines it lost.
    output.Drain();
    // The pipe has room again after the draining, and this command gives the simulator something
    // new to print.
    sim.write("status\n");
    ASSERT_TRUE(sim.waitForBytesWritten(kWaitMs));
    const QString note = output.ReadUntil(QStringLiteral("line(s) of output were dropped"));
    // ReadUntil() stopped at a part of the note; the pattern asks for the full line with its
    // count.
    EXPECT_TRUE(note.contains(QRegularExpression(
        QStringLiteral("velmora-sim: \\d+ line\\(s\\) of output were dropped: the output was not "
                       "read\n"))))
        << note.right(500).toStdString();

    sim.write("quit\n");
    ASSERT_TRUE(sim.waitForBytesWritten(kWaitMs));
    ASSERT_TRUE(sim.waitForFinished(kWaitMs));
    EXPECT_EQ(sim.exitCode(), 0);
    const QString err = QString::fromUtf8(sim.readAllStandardError());
    // Anchored at both ends: standard error holds one note about dropped lines, then the reason
    // for stopping, and nothing else.
    EXPECT_TRUE(err.contains(QRegularExpression(
        QStringLiteral("^velmora-sim: \\d+ line\\(s\\) of output were dropped: the output was not "
                       "read\nvelmora-sim: stopping: quit command\n$"))))
        << err.toStdString();
}

} // namespace
