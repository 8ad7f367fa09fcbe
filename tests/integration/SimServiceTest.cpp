// velmora-sim run as a service: started in the background with nothing on standard input, it
// keeps serving, answers a tool, and stops cleanly on a signal or the quit command, saying why.
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

constexpr int kWaitMs = 30000; // generous: the sanitizer builds start slowly

// velmora-sim on a free local port, its output captured.
class SimService {
public:
    explicit SimService(bool withInput) {
        if (!withInput) {
            sim_.setStandardInputFile(QProcess::nullDevice());
        }
        sim_.start(QStringLiteral(VELMORA_SIM_PROGRAM),
                   {QStringLiteral("--listen"), QStringLiteral("tcp://127.0.0.1:0")});
    }
    ~SimService() {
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
        while (!sim_.canReadLine() && sim_.waitForReadyRead(kWaitMs)) {
        }
        const QRegularExpressionMatch m = kListening.match(QString::fromUtf8(sim_.readLine()));
        return m.hasMatch() ? m.captured(1) : QString();
    }

    QProcess& Process() { return sim_; }

private:
    QProcess sim_;
};

struct CliResult {
    int exit = -1;
    QString out;
};

CliResult Status(const QString& address) {
    QProcess cli;
    cli.setStandardInputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(VELMORA_CLI_PROGRAM),
              {QStringLiteral("--device"), address, QStringLiteral("status")});
    if (!cli.waitForFinished(kWaitMs)) {
        return {};
    }
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput())};
}

struct SignalCase {
    int number;
    const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class SimServiceSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SimServiceSignalTest, ServesAfterTheEndOfInputAndStopsOnTheSignal) {
    SimService sim(false);
    const QString address = sim.Address();
    ASSERT_FALSE(address.isEmpty()) << sim.Process().readAllStandardError().toStdString();

    const CliResult status = Status(address);
    EXPECT_EQ(status.exit, 0);
    EXPECT_TRUE(status.out.contains(QLatin1String("Machine state:"))) << status.out.toStdString();
    ASSERT_EQ(sim.Process().state(), QProcess::Running);

    ::kill(static_cast<pid_t>(sim.Process().processId()), GetParam().number);
    ASSERT_TRUE(sim.Process().waitForFinished(kWaitMs));
    EXPECT_EQ(sim.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.Process().exitCode(), 0);
    EXPECT_EQ(
        QString::fromUtf8(sim.Process().readAllStandardError()),
        QStringLiteral("velmora-sim: stopping: received %1\n").arg(QLatin1String(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Signals, SimServiceSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<SignalCase>& c) {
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

} // namespace
