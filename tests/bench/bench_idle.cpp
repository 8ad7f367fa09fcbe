// bench_idle: what the desktop program costs while nothing changes. velmora-sim runs as a child
// process on a free loopback port; velmora is started as another child on it with --view
// configuration|testing|tuning, left to connect and settle for VELMORA_BENCH_SETTLE_SECONDS
// (default 5 s), then its CPU time (user + system, every thread, from /proc) is read over
// VELMORA_BENCH_SECONDS (default 30 s) of wall time.
//   Idle/<view>/offscreen  the Qt offscreen platform: the program's own work, no display server.
//   Idle/<view>/xcb        only when DISPLAY is set (run under xvfb-run): drawing through X.
// Reported: cpu_pct (the program's CPU time over the wall time, in percent of one core).
// Built with the benchmarks and the GUI; the children are the velmora and velmora-sim built
// beside it.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::seconds Seconds(const char* variable, int fallback) {
    const char* text = std::getenv(variable);
    const int seconds = text != nullptr ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : fallback);
}

// The CPU time of a process, every thread, user and system, in seconds.
std::optional<double> ProcessCpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray line = stat.read(4096);
    // The command name may hold blanks: the fields are counted after its closing parenthesis.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    constexpr qsizetype kUtime = 11; // fields 14 and 15 of the line, counted from the state
    if (fields.size() <= kUtime + 1) {
        return std::nullopt;
    }
    const double ticks = fields[kUtime].toDouble() + fields[kUtime + 1].toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A child process, killed when this goes.
class Child {
public:
    Child(const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.start(program, arguments);
        process_.waitForStarted(10000);
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    QProcess& Process() { return process_; }
    bool Running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

QString SimAddress(QProcess& sim) {
    static const QRegularExpression kListening(QStringLiteral("listening on (\\S+)"));
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QRegularExpressionMatch m = kListening.match(QString::fromUtf8(sim.readLine()));
    return m.hasMatch() ? m.captured(1) : QString();
}

void BmIdle(benchmark::State& state, const char* view, const char* platform) {
    Child sim(QStringLiteral(VELMORA_SIM_PROGRAM),
              {QStringLiteral("--listen"), QStringLiteral("tcp://127.0.0.1:0")});
    const QString address = SimAddress(sim.Process());
    if (address.isEmpty()) {
        state.SkipWithError("velmora-sim did not start");
        return;
    }
    // The program's settings (window geometry, log folder) go to a folder of the run's own.
    const QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(platform));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    for (auto _ : state) {
        Child program(
            QStringLiteral(VELMORA_PROGRAM),
            {QStringLiteral("--device"), address, QStringLiteral("--view"), QLatin1String(view)},
            environment);
        std::this_thread::sleep_for(Seconds("VELMORA_BENCH_SETTLE_SECONDS", 5));
        const qint64 pid = program.Process().processId();
        const std::optional<double> before = ProcessCpuSeconds(pid);
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(Seconds("VELMORA_BENCH_SECONDS", 30));
        const std::optional<double> after = ProcessCpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        if (!before || !after || !program.Running()) {
            state.SkipWithError("velmora did not keep running");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_pct"] = 100.0 * (*after - *before) / wall;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<const char*> platforms = {"offscreen"};
    if (std::getenv("DISPLAY") != nullptr) {
        platforms.push_back("xcb");
    }
    for (const char* platform : platforms) {
        for (const char* view : {"configuration", "testing", "tuning"}) {
            benchmark::RegisterBenchmark(
                (std::string("Idle/") + view + "/" + platform).c_str(),
                [view, platform](benchmark::State& state) { BmIdle(state, view, platform); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
