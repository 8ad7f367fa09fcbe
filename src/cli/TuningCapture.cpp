#include "cli/TuningCapture.h"

#include "cli/ExitCodes.h"
#include "config/ParameterCommands.h"
#include "link/AxisStatus.h"
#include "link/Commands.h"
#include "link/MachineStatus.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/MoveRecord.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/ServoSampler.h"
#include "machine/stepresponse/StepFiguresText.h"
#include "machine/tuning/AxisGains.h"
#include "machine/tuningplot/TuningData.h"
#include "machine/tuningplot/TuningPlotModel.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace velmora::cli {
namespace {

constexpr int kDefaultCount = 250;
// --period 1 (or --fast): the servo-rate capture, drained this often.
constexpr int kFastPeriod = 1;
constexpr int kDrainMs = 20;
// Samples at rest before the first move, so its leg starts from a known rest.
constexpr int kSamplesBeforeMove = 5;

struct CaptureOptions {
    int axis = 0;
    int period = machine::kTuningDefaultPeriod;
    int count = kDefaultCount;
    bool countGiven = false;
    std::optional<std::array<double, 2>> move;
    std::optional<std::uint32_t> band; // counts; the axis's uiSettleCountWindow otherwise
    QString output;
    machine::TuningDataFormat format = machine::TuningDataFormat::Text;
    bool force = false; // an existing output file may be replaced
};

std::optional<CaptureOptions> ParseCapture(const QStringList& args, QString& why) {
    CaptureOptions o;
    bool axisGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--fast")) {
            o.period = kFastPeriod;
            continue;
        }
        if (args[i] == QLatin1String("--force")) {
            o.force = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            why = QStringLiteral("unexpected argument: %1").arg(args[i]);
            return std::nullopt;
        }
        const QString& option = args[i];
        const QString value = args[++i];
        bool ok = true;
        if (option == QLatin1String("--axis")) {
            const auto axis = TuningAxisNamed(value);
            ok = axis.has_value();
            o.axis = axis.value_or(0);
            axisGiven = ok;
        } else if (option == QLatin1String("--period")) {
            o.period = value.toInt(&ok);
            ok = ok && (o.period == kFastPeriod ||
                        std::find(machine::kTuningPeriods.begin(), machine::kTuningPeriods.end(),
                                  o.period) != machine::kTuningPeriods.end());
        } else if (option == QLatin1String("--count")) {
            o.count = value.toInt(&ok);
            ok = ok && o.count > 0;
            o.countGiven = ok;
        } else if (option == QLatin1String("--band")) {
            o.band = value.toUInt(&ok);
        } else if (option == QLatin1String("--move")) {
            const QStringList parts = value.split(QLatin1Char(','));
            bool first = false;
            bool second = parts.size() == 2;
            const std::array<double, 2> targets = {parts.value(0).toDouble(&first),
                                                   parts.value(1).toDouble(&second)};
            ok = first && second && std::isfinite(targets[0]) && std::isfinite(targets[1]);
            o.move = targets;
        } else if (option == QLatin1String("-o")) {
            o.output = value;
            ok = !value.isEmpty() && !value.startsWith(QLatin1Char('-'));
        } else if (option == QLatin1String("--format")) {
            ok = value == QLatin1String("tsv") || value == QLatin1String("csv");
            o.format = value == QLatin1String("csv") ? machine::TuningDataFormat::Csv
                                                     : machine::TuningDataFormat::Text;
        } else {
            ok = false;
        }
        if (!ok) {
            why = QStringLiteral("bad argument: %1 %2").arg(option, value);
            return std::nullopt;
        }
    }
    if (!axisGiven || o.output.isEmpty()) {
        why = QStringLiteral("--axis and -o are needed");
        return std::nullopt;
    }
    return o;
}

bool MoveAxis(link::LinkContext& link, int axis, double target,
              const config::AxisDefineParams& define) {
    const auto a = static_cast<std::size_t>(axis);
    records::MoveRecord move;
    move.axisMask = static_cast<std::uint8_t>(1U << axis);
    move.target[a] = target;
    move.velocity[a] = define.fTrajSpeedLimit;
    move.acceleration[a] = define.fTrajAccDecLimit;
    move.jerk[a] = define.fTrajJerkLimit;
    std::array<std::uint8_t, records::MoveRecord::kSize> bytes{};
    records::EncodeMoveRecord(move, bytes);
    return link::CMD_MOVE(link, bytes);
}

// "100.000 -> 110.000 mm: Move time 150.7 ms  Settling time ..." with the target the move was
// sent to.
QString LegText(const machine::CapturedLeg& leg, const machine::StepFigures& figures,
                std::uint32_t linearResolution) {
    const double perMm = linearResolution == 0 ? 1.0 : static_cast<double>(linearResolution);
    return QStringLiteral("%1 -> %2 mm: %3")
        .arg(figures.from / perMm, 0, 'f', 3)
        .arg(leg.commandedTarget.value_or(figures.target) / perMm, 0, 'f', 3)
        .arg(machine::StepFiguresLine(figures));
}

// The fault the status reports for the axis ("Following", "Stall", ...); none when it is not
// faulted, or when no status came (a lost link shows in the feedback reads).
std::optional<QString> AxisFault(link::LinkContext& link, std::size_t axis) {
    std::array<std::uint8_t, link::kMachineStatusSize> record{};
    if (!link::CMD_READ_STATUS(link, record)) {
        return std::nullopt;
    }
    const link::MachineStatus status = link::DecodeMachineStatus(record);
    if (status.status != link::kStatusAccepted) {
        return std::nullopt;
    }
    const link::AxisIndicators shown = link::DescribeAxis(status.axisStatus[axis]);
    if (!shown.faulted) {
        return std::nullopt;
    }
    return QString::fromLatin1(shown.faultText.data(),
                               static_cast<qsizetype>(shown.faultText.size()));
}

QString Seconds(double seconds) {
    return QStringLiteral("%1 s").arg(seconds, 0, 'f', 2);
}

} // namespace

int RunTuningCapture(const QStringList& args, const TuningCommandIo& io,
                     const LinkProvider& connect) {
    QString why;
    const auto options = ParseCapture(args, why);
    if (!options) {
        io.err << why << "\n" << kTuningUsage;
        return kExitUsage;
    }
    // Every writer of velmora-cli keeps an existing file unless told otherwise; nothing is
    // moved or read for a capture that could not be saved.
    if (!options->force && QFileInfo::exists(options->output)) {
        io.err << options->output
               << " exists already: give a new file name, or --force to "
                  "replace it.\n";
        return kExitFailed;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    config::AxisDefineSet define{};
    config::AxisTuningSet tuning{};
    if (!config::ReadDefineSet(*link, define) || !config::ReadTuningSet(*link, tuning)) {
        io.err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    const auto a = static_cast<std::size_t>(options->axis);
    const QChar axisName = QStringLiteral("XYZ")[options->axis];
    // The scale lines take the screw's nominal lead: the lead in use comes with the lead
    // calibration, which only the desktop program follows.
    const machine::TuningFileInfo info{
        {define[a].uiLinearResolution, define[a].uiRotaryResolution, define[a].fMechanicalLead},
        options->axis,
        machine::AxisGains(tuning[a]),
        options->period};
    // The legs of the moves sent here, cut and measured as the Tuning view cuts and measures
    // its Go moves.
    machine::MoveCapture capture(options->band.value_or(tuning[a].uiSettleCountWindow));
    std::vector<machine::CapturedLeg> legs;
    std::vector<machine::TuningRow> rows;
    std::optional<std::int64_t> firstStamp;
    std::optional<std::int64_t> lastStamp; // of the last record taken
    int empty = 0;                         // accepted replies that carried no record
    int sent = 0;                          // moves sent so far
    QString stopped;                       // why the capture ended early
    bool signaled = false;                 // a stop request ended it
    // Without --count a capture with --move runs until its second leg is over.
    const bool untilLegsEnd = options->move && !options->countGiven;
    const auto done = [&] {
        return untilLegsEnd ? sent == 2 && !capture.Wanted()
                            : static_cast<int>(rows.size()) >= options->count;
    };
    // The capture's time: that of the last record taken.
    const auto elapsed = [&rows] { return rows.empty() ? 0.0 : rows.back().Seconds(); };
    // Takes a new record; false when the capture must stop.
    const auto take = [&](const records::AxisTuningSample& sample) {
        // A controller's clock has run for a while before anyone reads it: a record stamped 0
        // is a reply without a record, and one not later than the last is no new record.
        if (sample.timeNs == 0) {
            ++empty;
            return true;
        }
        if (lastStamp && sample.timeNs <= *lastStamp) {
            return true;
        }
        lastStamp = sample.timeNs;
        firstStamp = firstStamp.value_or(sample.timeNs);
        rows.push_back({sample.timeNs - *firstStamp, machine::TuningValues(sample)});
        if (auto leg = capture.Take(sample)) {
            legs.push_back(std::move(*leg));
        }
        if (!options->move) {
            return true;
        }
        // To P1 once the axis was seen at rest, to P2 when that leg is over (or half-way
        // through a capture of --count samples).
        const bool second =
            sent == 1 &&
            (!capture.Wanted() ||
             (options->countGiven && static_cast<int>(rows.size()) >= options->count / 2));
        if ((sent == 0 && rows.size() == kSamplesBeforeMove) || second) {
            const double target = (*options->move)[static_cast<std::size_t>(sent)];
            capture.Commanded(static_cast<std::int32_t>(
                std::lround(target * static_cast<double>(define[a].uiLinearResolution))));
            if (!MoveAxis(*link, options->axis, target, define[a])) {
                stopped = QStringLiteral("the controller did not take the move");
                return false;
            }
            ++sent;
        }
        return true;
    };
    // Asked between samples: a stop request, or a fault of the axis that was not faulted when
    // the capture started, ends the capture (an open leg ends as faulted).
    const bool faultedAtStart = AxisFault(*link, a).has_value();
    const auto interrupted = [&] {
        if (io.stopRequested && io.stopRequested()) {
            stopped = QStringLiteral("stopped at %1 (Ctrl+C or SIGTERM)").arg(Seconds(elapsed()));
            signaled = true;
            return true;
        }
        const std::optional<QString> fault = faultedAtStart ? std::nullopt : AxisFault(*link, a);
        if (!fault) {
            return false;
        }
        if (auto leg = capture.Faulted()) {
            legs.push_back(std::move(*leg));
        }
        stopped = QStringLiteral("the %1 axis faulted (%2) at %3")
                      .arg(axisName)
                      .arg(*fault, Seconds(elapsed()));
        return true;
    };
    // A controller whose records stop changing ends the capture after this much waiting.
    const long long waitLimitMs =
        untilLegsEnd
            ? 2 * (machine::kLegCapNs + machine::kStartWaitNs) / 1'000'000 + 1000
            : static_cast<long long>(options->count) * 4 * options->period + 50LL * options->period;
    const QString readFailed = QStringLiteral("the controller did not answer a feedback read");
    io.err << "Capturing the " << axisName << " axis into " << options->output
           << "; Ctrl+C stops.\n";
    io.err.flush();
    if (options->period == kFastPeriod) {
        machine::ServoSampler sampler(machine::ReadAxisSampleFrom(*link));
        sampler.Start(options->axis);
        std::vector<records::AxisTuningSample> batch;
        for (long long waited = 0; !done() && stopped.isEmpty() && waited < waitLimitMs;
             waited += kDrainMs) {
            io.wait(kDrainMs);
            batch.clear();
            sampler.Drain(batch);
            for (const records::AxisTuningSample& sample : batch) {
                if (done() || !take(sample)) {
                    break;
                }
            }
            if (sampler.FailedReads() > 0 && stopped.isEmpty()) {
                stopped = readFailed;
            }
            if (stopped.isEmpty() && !done()) {
                interrupted();
            }
        }
        sampler.Stop();
    } else {
        for (long long waited = 0; !done() && waited < waitLimitMs; waited += options->period) {
            if (waited > 0) {
                io.wait(options->period);
                if (interrupted()) {
                    break;
                }
            }
            std::array<std::uint8_t, link::kLongReplySize> reply{};
            if (!link::CMD_READ_AXIS_FEEDBACK(*link, reply)) {
                stopped = readFailed;
                break;
            }
            if (!take(records::DecodeAxisTuningSample(
                    std::span(reply)
                        .subspan(records::AxisTuningSampleOffset(a))
                        .first<records::AxisTuningSample::kSize>()))) {
                break;
            }
        }
    }
    if (auto leg = capture.Finish()) {
        legs.push_back(std::move(*leg));
    }
    if (stopped.isEmpty() && !done()) {
        const QString taken =
            untilLegsEnd ? QStringLiteral("%1 samples").arg(rows.size())
                         : QStringLiteral("%1 of %2 samples").arg(rows.size()).arg(options->count);
        stopped = QStringLiteral("%1: the controller's feedback reads %2 after %3%4")
                      .arg(taken,
                           empty > 0 ? QStringLiteral("were answered, but empty")
                                     : QStringLiteral("brought no new record"),
                           Seconds(elapsed()),
                           untilLegsEnd ? QStringLiteral(", before the move was over") : QString());
    }
    if (signaled && rows.empty()) {
        io.err << stopped << "; no sample was taken, so no file was written\n";
        return kExitFailed;
    }
    if (!machine::SaveTuningData(options->output, options->format, info, rows, &error)) {
        io.err << error << "\n";
        return kExitFailed;
    }
    io.out << rows.size() << " samples of the " << axisName << " axis written to "
           << options->output << "\n";
    if (options->move) {
        int measured = 0;
        for (const machine::CapturedLeg& leg : legs) {
            if (const auto figures = machine::AnalyseStep(leg.records, capture.Band(), leg.end,
                                                          leg.commandedTarget)) {
                io.out << LegText(leg, *figures, define[a].uiLinearResolution) << "\n";
                ++measured;
            }
        }
        if (measured == 0) {
            io.out << "No move was captured.\n";
        }
    }
    if (!stopped.isEmpty()) {
        io.err << stopped << "; the file holds the samples taken before\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace velmora::cli
