// velmora-cli's tuning subcommands against the simulated controller on machine time the test
// steps: set writes the view's fields and prints what the controller holds, capture writes
// every sample in the plot's columns and measures the legs of a move, autotune measures, proposes
// and proves gains.

#include "cli/TuningCommands.h"

#include "cli/ExitCodes.h"
#include "config/ParameterCommands.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/StepFiguresText.h"
#include "sim/ControlCommands.h"
#include "support/TempDir.h"
#include "unit/machine/triggers/SimController.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <thread>

namespace velmora::cli {
namespace {

using namespace std::chrono_literals;
using machine::test::SimController;

struct Outcome {
    int code = 0;
    QString out;
    QString err;
};

class CliTuning : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
    }

    // paced: the machine's time moves a millisecond at a time, each given a little real time,
    // so that the servo-rate sampler's thread reads (nearly) every record, as on a fast link.
    Outcome Tuning(const QStringList& args, bool connected = true, bool paced = false,
                   QString answers = {}) {
        Outcome run;
        QTextStream in(&answers);
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        const LinkProvider connect = [this, connected](QString& error) -> link::LinkContext* {
            if (!connected) {
                error = QStringLiteral("no controller answered on usb");
                return nullptr;
            }
            return &controller_.Link();
        };
        const auto wait = [this, paced](int ms) {
            for (int i = 0; i < (paced ? ms : 1); ++i) {
                clock_->Advance(paced ? 1ms : std::chrono::milliseconds(ms));
                if (paced) {
                    std::this_thread::sleep_for(2ms);
                }
                if (onWait_) {
                    onWait_(clock_->Now());
                }
            }
        };
        run.code = RunTuningCommand(args, TuningCommandIo{in, out, err, wait, stop_}, connect);
        return run;
    }

    config::AxisTuningSet HeldTuning() {
        config::AxisTuningSet set{};
        EXPECT_TRUE(config::ReadTuningSet(controller_.Link(), set));
        return set;
    }

    // Told the machine's time after each step of a wait; asked between samples.
    std::function<void(std::chrono::nanoseconds now)> onWait_;
    std::function<bool()> stop_;
    std::shared_ptr<sim::SteppedClock> clock_ = std::make_shared<sim::SteppedClock>();
    std::shared_ptr<sim::SimulatedMachine> machine_ =
        std::make_shared<sim::SimulatedMachine>(clock_);
    SimController controller_{machine_};
    velmora::test::TempDir dir_;
};

// A capture's CSV as a reader takes it: the lines that begin with "#" say what was captured,
// then come the names and the rows.
struct CsvCapture {
    QStringList said;  // the "#" lines
    QStringList lines; // the names, then the rows
};

CsvCapture ReadCsv(const QString& path) {
    CsvCapture csv;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    for (const QString& line :
         QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        (line.startsWith(QLatin1Char('#')) ? csv.said : csv.lines) << line;
    }
    return csv;
}

TEST_F(CliTuning, ExitCodes) {
    const QString file = dir_.File(QStringLiteral("c.txt"));
    const config::AxisTuningSet before = HeldTuning();
    struct Case {
        QStringList args;
        bool connected;
        int code;
    };
    const Case cases[] = {
        {{}, true, kExitUsage},
        {{"set", "--axis", "Y"}, true, kExitUsage},
        {{"set", "--axis", "W", "fVelKp=1"}, true, kExitUsage},
        {{"set", "--axis", "X", "fMotorMaxSpeed=1"}, true, kExitUsage}, // not the view's
        {{"set", "--axis", "X", "fVelKp=abc"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiLPFFreq=-3"}, true, kExitUsage},
        // Which of two values would count is not guessed.
        {{"set", "--axis", "x", "fVelKp=30", "fPosKp=9", "fVelKp=31"}, true, kExitUsage},
        {{"set", "--axis", "X", "--axis", "Y", "fVelKp=30"}, true, kExitUsage},
        {{"set", "--axis", "X", "--axis", "X", "fVelKp=30"}, true, kExitUsage},
        {{"set", "--axis", "X", "fVelKp=-40"}, true, kExitUsage}, // no loop runs with these
        {{"set", "--axis", "X", "fPosKi=nan"}, true, kExitUsage},
        {{"set", "--axis", "X", "fVelKi=inf"}, true, kExitUsage},
        {{"set", "--axis", "X", "uiFollowingErrWindow=0"}, true, kExitUsage},
        {{"set", "--axis", "X", "fVelKp=30"}, false, kExitNoController},
        {{"set", "--axis", "X", "fVelKp=30", "--yes"}, true, kExitUsage}, // --yes needs --store
        {{"capture", "--axis", "X"}, true, kExitUsage},
        {{"capture", "-o", file}, true, kExitUsage},
        {{"capture", "--axis", "X", "--period", "50", "-o", file}, true, kExitUsage},
        {{"capture", "--axis", "X", "--band", "-1", "-o", file}, true, kExitUsage},
        {{"capture", "--axis", "X", "--count", "0", "-o", file}, true, kExitUsage},
        {{"capture", "--axis", "X", "--move", "1", "-o", file}, true, kExitUsage},
        {{"capture", "--axis", "X", "--format", "xls", "-o", file}, true, kExitUsage},
        {{"capture", "--axis", "X", "-o", file}, false, kExitNoController},
        {{"capture", "--axis", "X", "--count", "3", "-o", dir_.File("missing/c.txt")},
         true,
         kExitFailed},
    };
    for (const Case& c : cases) {
        const Outcome run = Tuning(c.args, c.connected);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << "\n"
                                    << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(file)) << "nothing is written for a refused command";
    EXPECT_TRUE(HeldTuning() == before) << "nothing is sent for a refused command";
    EXPECT_TRUE(Tuning({"set", "--axis", "X", "fVelKp=1", "fVelKp=1"})
                    .err.startsWith(QLatin1String("fVelKp is given twice")));
}

// The axis letter may be given in lower case ("z" is the Z axis).
TEST_F(CliTuning, SetWritesTheFieldsOfOneAxisAndPrintsWhatTheControllerHolds) {
    const config::AxisTuningSet before = HeldTuning();
    const Outcome run = Tuning({"set", "--axis", "z", "fVelKp=55.5", "uiFollowingErrWindow=3000",
                                "fVelIntegLimit=1e4", "uiSyncErrWindow=450"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const config::AxisTuningSet held = HeldTuning();
    EXPECT_EQ(held[2].fVelKp, 55.5F);
    EXPECT_EQ(held[2].uiFollowingErrWindow, 3000U);
    EXPECT_EQ(held[2].fVelIntegLimit, 10000.0F);
    EXPECT_TRUE(held[0] == before[0] && held[1] == before[1]) << "other axes untouched";
    config::AxisDefineSet define{};
    ASSERT_TRUE(config::ReadDefineSet(controller_.Link(), define));
    EXPECT_EQ(define[2].uiSyncErrWindow, 450U);
    EXPECT_TRUE(run.out.startsWith(QLatin1String("Z axis on the controller:")));
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("fVelKp +55.5\\n"))))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral("uiSyncErrWindow +450\\n"))));
}

// Only a set that was stored survives a restart of the controller: without --store the command
// says so; with it the engineering-model question is asked (or answered by --yes) and a "no"
// leaves the values unstored with an exit code of its own.
TEST_F(CliTuning, SetWithStoreKeepsTheValuesOverARestart) {
    struct Case {
        QStringList args;
        const char* answers;
        int code;
        const char* says; // in standard output or error
        float kvpAfterRestart;
    };
    const Case cases[] = {
        {{"fVelKp=55"}, "", kExitOk, "Not stored in the controller", 40.0F},
        {{"fVelKp=55", "--store"},
         "n\n",
         kExitRefused,
         "Saving the configurations will set the machine as an engineering model. [y/N]",
         40.0F},
        {{"fVelKp=55", "--store"}, "", kExitRefused, "Not stored", 40.0F}, // no answer is no
        {{"fVelKp=55", "--store"}, "y\n", kExitOk, "Stored in the controller", 55.0F},
        {{"--store", "fVelKp=57", "--yes"}, "", kExitOk, "Stored in the controller", 57.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome run = Tuning(QStringList{"set", "--axis", "X"} + c.args, true, false,
                                   QString::fromUtf8(c.answers));
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.says)))
            << run.out.toStdString() << run.err.toStdString();
        machine_->Restart();
        clock_->Advance(sim::SimulatedMachine::kRestartDowntime + 10ms);
        controller_.Link().device.Close();
        ASSERT_TRUE(controller_.Connect());
        clock_->Advance(sim::Controller::kInitializationTime + 10ms);
        EXPECT_EQ(HeldTuning()[0].fVelKp, c.kvpAfterRestart);
    }
}

// A gain no loop can run with, or a window of no width, is refused with the field and its range
// before anything is sent, even beside values that are fine.
TEST_F(CliTuning, SetRefusesValuesNoLoopCanRunWith) {
    const config::AxisTuningSet before = HeldTuning();
    struct Case {
        const char* value;
        const char* says;
    };
    const Case cases[] = {
        {"fVelKp=-40", "fVelKp must be a finite number of 0 or more (not -40).\n"},
        {"fPosKp=NaN", "fPosKp must be a finite number of 0 or more (not nan).\n"},
        {"fPosKi=-inf", "fPosKi must be a finite number of 0 or more (not -inf).\n"},
        {"uiSyncErrWindow=0", "uiSyncErrWindow must be 1 or more counts (not 0).\n"},
        {"fVelKi=x", "fVelKi: Enter a number.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Outcome run = Tuning({"set", "--axis", "Y", "fKvff=0.5", c.value});
        EXPECT_EQ(run.code, kExitUsage);
        EXPECT_EQ(run.err, QLatin1String(c.says));
    }
    EXPECT_EQ(HeldTuning(), before) << "nothing written";
}

// The servo-rate capture of a move out and back: every record the sampler took is in the file,
// a millisecond apart, and the figures printed for each leg are those the file's own records
// give when they are cut and analysed again.
TEST_F(CliTuning, AFastCaptureMeasuresEachLegFromTheRecordsItWrites) {
    const QString file = dir_.File(QStringLiteral("fast.csv"));
    const Outcome run = Tuning(
        {"capture", "--axis", "Y", "--fast", "--move", "110,100", "-o", file, "--format", "csv"},
        true, true);
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("100.000 -> 110.000 mm: Move time ")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("110.000 -> 100.000 mm: Move time ")));

    const CsvCapture csv = ReadCsv(file);
    const config::AxisTuningParams y = HeldTuning()[1];
    EXPECT_EQ(csv.said, (QStringList{QStringLiteral("# axis: Y"),
                                     QStringLiteral("# gains: Kvp %1 Kvi %2 Kpp %3 Kpi %4 Kvff %5 "
                                                    "Kaff %6")
                                         .arg(y.fVelKp)
                                         .arg(y.fVelKi)
                                         .arg(y.fPosKp)
                                         .arg(y.fPosKi)
                                         .arg(y.fKvff)
                                         .arg(y.fKaff),
                                     QStringLiteral("# period: 1 ms")}));
    QStringList rows = csv.lines;
    rows.removeFirst(); // the names
    // The columns of the plot's files: time, LinPosCmd, ... LinPosSrc (4), LinPosErr (5),
    // Current (14), Stopped (16), Settled (17).
    machine::MoveCapture capture(HeldTuning()[1].uiSettleCountWindow);
    capture.SetCycling(true);
    std::vector<machine::CapturedLeg> legs;
    std::int64_t lastNs = -1;
    int gaps = 0;
    for (const QString& row : rows) {
        const QStringList v = row.split(QLatin1Char(','));
        ASSERT_EQ(v.size(), 21);
        records::AxisTuningSample s;
        s.timeNs = std::llround(v[0].toDouble() * 1e9);
        ASSERT_GT(s.timeNs, lastNs) << "no record twice";
        gaps += s.timeNs - lastNs > 1'000'000 && lastNs >= 0 ? 1 : 0;
        lastNs = s.timeNs;
        s.linPosCmd = v[1].toInt();
        s.linPosSrc = v[4].toInt();
        s.linPosErr = v[5].toInt();
        s.current = v[14].toFloat();
        s.loopFlags = static_cast<std::uint16_t>(
            (v[16] == QLatin1String("0") ? records::AxisTuningSample::kLoopMoving : 0) |
            (v[17] == QLatin1String("1") ? records::AxisTuningSample::kLoopSettled : 0));
        if (auto leg = capture.Take(s)) {
            legs.push_back(std::move(*leg));
        }
    }
    if (auto leg = capture.Finish()) {
        legs.push_back(std::move(*leg));
    }
    EXPECT_LT(gaps, static_cast<int>(rows.size()) / 10) << "about a record a millisecond";
    ASSERT_EQ(legs.size(), 2U);
    for (std::size_t i = 0; i < legs.size(); ++i) {
        const auto figures = machine::AnalyseStep(legs[i].records, capture.Band(), legs[i].end);
        ASSERT_TRUE(figures);
        EXPECT_EQ(lines[static_cast<qsizetype>(i) + 1].section(QStringLiteral(": "), 1),
                  machine::StepFiguresLine(*figures));
    }
}

TEST_F(CliTuning, CaptureWritesEverySampleBeyondThePlotsHistory) {
    const QString file = dir_.File(QStringLiteral("still.csv"));
    const Outcome run = Tuning({"capture", "--axis", "Y", "--period", "100", "--count", "140", "-o",
                                file, "--format", "csv"});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const CsvCapture csv = ReadCsv(file);
    EXPECT_EQ(csv.said.value(2), QStringLiteral("# period: 100 ms"));
    const QStringList& lines = csv.lines;
    ASSERT_EQ(lines.size(), 1 + 140) << "the names, every row";
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("time,LinPosCmd,CmdVel")));
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("0.000000,")));
    // Times run on at the period, with no 5-period rule and no scrolling.
    EXPECT_TRUE(lines[140].startsWith(QLatin1String("13.900000,"))) << lines[140].toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("140 samples of the Y axis")));
}

// An existing file is kept (and nothing is captured) unless --force says to replace it.
TEST_F(CliTuning, CaptureReplacesAnExistingFileOnlyWithForce) {
    const QString file = dir_.File(QStringLiteral("kept.txt"));
    {
        QFile existing(file);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("earlier capture\n");
    }
    const auto held = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Case {
        QStringList args;
        int code;
        bool kept;
    };
    const Case cases[] = {
        {{"capture", "--axis", "X", "--count", "3", "-o", file}, kExitFailed, true},
        {{"capture", "--axis", "X", "--count", "3", "--force", "-o", file}, kExitOk, false},
    };
    for (const Case& c : cases) {
        const Outcome run = Tuning(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(held() == "earlier capture\n", c.kept) << c.args.join(' ').toStdString();
        if (c.kept) {
            EXPECT_TRUE(run.err.contains(QLatin1String("exists already")) &&
                        run.err.contains(QLatin1String("--force")))
                << run.err.toStdString();
        }
    }
}

TEST_F(CliTuning, CaptureWithAMoveMeasuresBothLegs) {
    const QString file = dir_.File(QStringLiteral("move.txt"));
    const Outcome run = Tuning({"capture", "--axis", "Y", "--period", "20", "--count", "150",
                                "--move", "110,100", "-o", file});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("100.000 -> 110.000 mm: Move time ")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QLatin1String("110.000 -> 100.000 mm: Move time ")));
    for (const QString& leg : lines.mid(1)) {
        EXPECT_TRUE(leg.contains(QLatin1String("Settling time"))) << leg.toStdString();
    }
    // The Text file of Save Data: UTF-16, scale lines first.
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_TRUE(text.startsWith(QLatin1String("usr2lin\t2000.000000\t\tlin2usr\t0.000500\r\n")))
        << text.left(80).toStdString();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 4 + 2 + 150);
}

TEST_F(CliTuning, ACaptureEndedEarlySaysWhyAndKeepsItsSamples) {
    struct Case {
        const char* name;
        sim::InjectedFault fault;
        sim::CommandId command;
        const char* says;
    };
    const Case cases[] = {
        {"move refused", sim::InjectedFault::Refuse, sim::CommandId{11, 3},
         "the controller did not take the move; the file holds the samples taken before\n"},
        {"feedback read refused", sim::InjectedFault::Refuse, sim::CommandId{11, 38},
         "the controller did not answer a feedback read; the file holds the samples taken "
         "before\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.File(QLatin1String(c.name) + QStringLiteral(".csv"));
        machine_->WithFaults(
            [&c](sim::FaultInjector& faults) { faults.Add(c.fault, c.command, 1); });
        const Outcome run = Tuning({"capture", "--axis", "X", "--count", "100", "--move", "110,100",
                                    "-o", file, "--format", "csv"});
        machine_->WithFaults([](sim::FaultInjector& faults) { faults.Clear(); });
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_EQ(run.err,
                  QStringLiteral("Capturing the X axis into %1; Ctrl+C stops.\n").arg(file) +
                      QLatin1String(c.says));
        const CsvCapture csv = ReadCsv(file);
        EXPECT_EQ(csv.said.value(0), QStringLiteral("# axis: X"));
        EXPECT_TRUE(csv.lines.value(0).startsWith(QLatin1String("time,LinPosCmd")));
    }
}

// The lines of a csv capture after its comment lines and column names; none when there is
// no file.
std::optional<QStringList> CsvRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    while (!lines.isEmpty() && lines.first().startsWith(QLatin1Char('#'))) {
        lines.removeFirst(); // what was captured: axis, gains, period
    }
    EXPECT_TRUE(lines.value(0).startsWith(QLatin1String("time,LinPosCmd")));
    EXPECT_TRUE(lines.last().isEmpty()) << "the last line is whole";
    return lines.mid(1, lines.size() - 2);
}

// An axis that faults during the capture ends it at once: the leg under way is measured as
// interrupted by the fault (no figures as if it had finished), the file keeps every sample
// taken, and the fault and its time are reported with exit code 1.
struct FaultCase {
    const char* name;
    QStringList options;
    bool paced;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// A fresh machine for each case: a faulted machine takes no move until it is set up again.
class CliTuningFault : public CliTuning, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CliTuningFault, EndsTheCaptureWithTheFaultAndItsTime) {
    const QString file = dir_.File(QStringLiteral("fault.csv"));
    const std::chrono::nanoseconds start = clock_->Now();
    bool injected = false;
    // During the first leg, which starts after five samples.
    onWait_ = [&](std::chrono::nanoseconds now) {
        if (!injected && now - start >= 200ms) {
            injected = sim::RunControlCommand(*machine_, "fault x following").ok;
        }
    };
    const Outcome run = Tuning(
        QStringList{"capture", "--axis", "X", "--move", "110,100", "-o", file, "--format", "csv"} +
            GetParam().options,
        true, GetParam().paced);
    ASSERT_TRUE(injected) << run.err.toStdString();
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_TRUE(run.err.contains(
        QRegularExpression(QStringLiteral("\nthe X axis faulted \\(Following\\) at 0\\.[12]\\d s; "
                                          "the file holds the samples taken before\n$"))))
        << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(
        QLatin1String("150.000 -> 110.000 mm: Move time did not finish (fault)  Settling time -  "
                      "Overshoot -  Ringing -  Following error peak")))
        << lines[1].toStdString();
    const std::optional<QStringList> rows = CsvRows(file);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("%1 samples").arg(rows->size())));
    EXPECT_LT(rows->last().section(QLatin1Char(','), 0, 0).toDouble(), 0.3);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CliTuningFault,
    ::testing::Values(FaultCase{"Every20Ms", {"--period", "20", "--count", "150"}, false},
                      FaultCase{"ServoRate", {"--fast"}, true}),
    [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.name); });

// Feedback reads that are accepted but carry no record (a zero time stamp) are not samples: the
// capture ends with the samples it has, how many of how many, and why.
TEST_F(CliTuning, FeedbackReadsAnsweredEmptyEndTheCaptureWithTheCountTaken) {
    struct Case {
        const char* name;
        QStringList options;
        std::chrono::milliseconds emptyFrom;
        bool paced;
        const char* says;
    };
    const Case cases[] = {
        {"from the start",
         {"--period", "20", "--count", "50"},
         0ms,
         false,
         "^0 of 50 samples: the controller's feedback reads were answered, but empty after "
         "0\\.00 s; the file holds the samples taken before\n$"},
        {"after half a second",
         {"--period", "20", "--count", "50"},
         500ms,
         false,
         "^2\\d of 50 samples: the controller's feedback reads were answered, but empty after "
         "0\\.[45]\\d s; "},
        {"at servo rate",
         {"--fast", "--count", "200"},
         100ms,
         true,
         "^\\d+ of 200 samples: the controller's feedback reads were answered, but empty after "
         "0\\.\\d\\d s; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.File(QLatin1String(c.name) + QStringLiteral(".csv"));
        const std::chrono::nanoseconds start = clock_->Now();
        bool injected = false;
        const auto inject = [&](std::chrono::nanoseconds now) {
            if (!injected && now - start >= c.emptyFrom) {
                machine_->WithFaults([](sim::FaultInjector& faults) {
                    faults.Add(sim::InjectedFault::Ignore, sim::CommandId{11, 38},
                               sim::FaultInjector::kAlways);
                });
                injected = true;
            }
        };
        inject(start);
        onWait_ = inject;
        const Outcome run =
            Tuning(QStringList{"capture", "--axis", "X", "-o", file, "--format", "csv"} + c.options,
                   true, c.paced);
        machine_->WithFaults([](sim::FaultInjector& faults) { faults.Clear(); });
        EXPECT_EQ(run.code, kExitFailed);
        const QString said = run.err.section(QLatin1Char('\n'), 1);
        EXPECT_TRUE(said.contains(QRegularExpression(QLatin1String(c.says))))
            << run.err.toStdString();
        const std::optional<QStringList> rows = CsvRows(file);
        ASSERT_TRUE(rows);
        EXPECT_TRUE(said.startsWith(QString::number(rows->size()) + QLatin1String(" of ")));
        for (const QString& row : *rows) {
            ASSERT_NE(row.section(QLatin1Char(','), 1, 1), QLatin1String("0"))
                << "no empty record is written as a sample";
        }
    }
}

// Ctrl+C or SIGTERM (the stop request) ends the capture: the samples taken are written whole,
// or, when there are none, no file is written, and it says so with exit code 1.
TEST_F(CliTuning, AStopRequestKeepsWhatWasCapturedOrSaysNothingWas) {
    struct Case {
        const char* name;
        bool emptyReads;
        const char* says;
        bool file;
    };
    const Case cases[] = {
        {"after some samples", false,
         "^stopped at 0\\.\\d\\d s \\(Ctrl\\+C or SIGTERM\\); the file holds the samples taken "
         "before\n$",
         true},
        {"before any sample", true,
         "^stopped at 0\\.00 s \\(Ctrl\\+C or SIGTERM\\); no sample was taken, so no file was "
         "written\n$",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir_.File(QLatin1String(c.name) + QStringLiteral(".csv"));
        if (c.emptyReads) {
            machine_->WithFaults([](sim::FaultInjector& faults) {
                faults.Add(sim::InjectedFault::Ignore, sim::CommandId{11, 38},
                           sim::FaultInjector::kAlways);
            });
        }
        int asked = 0;
        stop_ = [&asked] { return ++asked > 10; };
        const Outcome run = Tuning({"capture", "--axis", "Y", "--period", "20", "--count", "1000",
                                    "--move", "110,100", "-o", file, "--format", "csv"});
        machine_->WithFaults([](sim::FaultInjector& faults) { faults.Clear(); });
        EXPECT_EQ(run.code, kExitFailed);
        EXPECT_TRUE(run.err.section(QLatin1Char('\n'), 1)
                        .contains(QRegularExpression(QLatin1String(c.says))))
            << run.err.toStdString();
        const std::optional<QStringList> rows = CsvRows(file);
        ASSERT_EQ(rows.has_value(), c.file);
        if (c.file) {
            EXPECT_EQ(rows->size(), 11);
            EXPECT_TRUE(run.out.startsWith(QLatin1String("11 samples of the Y axis written")));
        } else {
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
}

// The auto-tune's arguments: every mistake is a usage error before anything moves, and without
// --yes it only says where the axis would move (10 mm either side of where X stands, 150 mm).
TEST_F(CliTuning, AutoTuneRefusesBadArgumentsAndAsksForYes) {
    struct Case {
        QStringList args;
        const char* errHas;
    };
    const Case cases[] = {
        {{"autotune"}, "--axis is needed"},
        {{"autotune", "--axis", "W"}, "bad argument: --axis W"},
        {{"autotune", "--axis", "X", "--axis", "Y"}, "bad argument: --axis Y"},
        {{"autotune", "--axis", "X", "--window", "120"}, "bad argument: --window 120"},
        {{"autotune", "--axis", "X", "--window", "130,130"}, "bad argument: --window"},
        {{"autotune", "--axis", "X", "--window", "nan,130"}, "bad argument: --window"},
        {{"autotune", "--axis", "X", "--preset", "fast"}, "bad argument: --preset fast"},
        {{"autotune", "--axis", "X", "-o"}, "unexpected argument: -o"},
        {{"autotune", "--axis", "X"}, "would move the X axis between 140.000 and 160.000 mm"},
        {{"autotune", "--axis", "x", "--window", "170,130"},
         "would move the X axis between 130.000 and 170.000 mm: add --yes"},
    };
    const config::AxisTuningSet before = HeldTuning();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome run = Tuning(c.args);
        EXPECT_EQ(run.code, kExitUsage);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.errHas))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_EQ(HeldTuning(), before);
    EXPECT_EQ(Tuning({"autotune", "--axis", "X", "--yes"}, false).code, kExitNoController);
}

// On a machine three times as heavy as the factory's the factory gains are sluggish: the run
// proposes gains that settle sooner on the same move, --apply keeps them in the controller, and
// the report file holds what was printed.
TEST_F(CliTuning, AutoTuneKeepsBetterGainsWithApplyAndWritesTheReport) {
    ASSERT_TRUE(sim::RunControlCommand(*machine_, "plant x mass 3").ok);
    const QString report = dir_.File(QStringLiteral("x-autotune.json"));
    const Outcome run = Tuning({"autotune", "--axis", "X", "--window", "120,180", "--apply",
                                "--json", "-o", report, "--yes"});
    EXPECT_EQ(run.code, kExitOk) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("better"));
    EXPECT_TRUE(json.value(QStringLiteral("newGainsKept")).toBool());
    const double mass = 500.0 / json.value(QStringLiteral("model"))
                                    .toObject()
                                    .value(QStringLiteral("accelPerAmp"))
                                    .toDouble();
    EXPECT_NEAR(mass, 3.0, 0.3);
    const QJsonObject proposed = json.value(QStringLiteral("proposedGains")).toObject();
    const config::AxisTuningParams held = HeldTuning()[0];
    EXPECT_EQ(double{held.fVelKp}, proposed.value(QStringLiteral("fVelKp")).toDouble());
    EXPECT_EQ(double{held.fPosKp}, proposed.value(QStringLiteral("fPosKp")).toDouble());
    EXPECT_EQ(double{held.fKaff}, proposed.value(QStringLiteral("fKaff")).toDouble());
    const auto oldSettling =
        json.value(QStringLiteral("oldMove")).toObject().value(QStringLiteral("settlingTimeS"));
    const auto newSettling =
        json.value(QStringLiteral("newMove")).toObject().value(QStringLiteral("settlingTimeS"));
    ASSERT_TRUE(newSettling.isDouble());
    if (oldSettling.isDouble()) {
        EXPECT_LT(newSettling.toDouble(), oldSettling.toDouble());
    }
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), run.out);
    EXPECT_TRUE(run.err.contains(QLatin1String("proving...")));
}

// Ctrl+C while it measures: exit 1 with the reason, the axis stopped and the factory gains in
// force; the text report says so.
TEST_F(CliTuning, AutoTuneStoppedByCtrlCPutsTheGainsBack) {
    const config::AxisTuningSet before = HeldTuning();
    int asked = 0;
    stop_ = [&asked] { return ++asked > 2000; };
    const Outcome run =
        Tuning({"autotune", "--axis", "X", "--window", "120,180", "--apply", "--yes"});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_TRUE(run.err.contains(QLatin1String("Auto-tune aborted: stopped by the engineer")))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QLatin1String("Auto-tune X: aborted (stopped by the engineer)")))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("the old gains are in force")));
    EXPECT_EQ(HeldTuning(), before);
}

} // namespace
} // namespace velmora::cli
