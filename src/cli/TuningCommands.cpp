#include "cli/TuningCommands.h"

#include "cli/ExitCodes.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/records/AxisTuningSample.h"
#include "link/records/MoveRecord.h"
#include "machine/stepresponse/MoveCapture.h"
#include "machine/stepresponse/ServoSampler.h"
#include "machine/stepresponse/StepFiguresText.h"
#include "machine/tuning/AxisGains.h"
#include "machine/tuning/TuningFields.h"
#include "machine/tuningplot/TuningData.h"
#include "machine/tuningplot/TuningPlotModel.h"

#include <QFileInfo>
#include <cmath>
#include <optional>
#include <vector>

namespace velmora::cli {
namespace {

const char* const kUsage =
    "usage: tuning set --axis X|Y|Z NAME=VALUE...\n"
    "       tuning capture --axis X|Y|Z [--fast | --period 1|20|60|100|200] [--count N]\n"
    "                      [--move P1,P2] [--band COUNTS] -o FILE [--format tsv|csv]\n"
    "NAME is one of fVelKp fVelKi fPosKp fPosKi fKvff fKaff fVelIntegSettleLimit\n"
    "fVelIntegLimit uiFollowingErrWindow uiLPFFreq uiSyncErrWindow, each given once;\n"
    "the axis letter may be lower case\n";

constexpr int kDefaultCount = 250;
// --period 1 (or --fast): the servo-rate capture, drained this often.
constexpr int kFastPeriod = 1;
constexpr int kDrainMs = 20;
// Samples at rest before the first move, so its leg starts from a known rest.
constexpr int kSamplesBeforeMove = 5;

// The fields the Tuning view edits, in its order; uiSyncErrWindow is the define block's.
const std::array<std::string_view, 11> kEditedFields = {"fVelKp",          "fVelKi",
                                                        "fPosKp",          "fPosKi",
                                                        "fKvff",           "fKaff",
                                                        "uiSyncErrWindow", "uiFollowingErrWindow",
                                                        "uiLPFFreq",       "fVelIntegSettleLimit",
                                                        "fVelIntegLimit"};

// The axis letter in either case, on purpose: "x" can only mean the X axis, and shell users
// type it so.
std::optional<int> AxisNamed(const QString& name) {
    const QString upper = name.toUpper();
    if (upper.size() != 1 || !QStringLiteral("XYZ").contains(upper)) {
        return std::nullopt;
    }
    return static_cast<int>(QStringLiteral("XYZ").indexOf(upper));
}

template <class R> const config::FieldInfo<R>* FieldNamed(std::string_view name) {
    for (const config::FieldInfo<R>& field : R::Fields()) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

// Sets the field from text as the view's edits take it: floats as decimal numbers, unsigned
// fields as non-negative integers. False when the text is not such a number.
// The reason a value is refused: not a number of the field's type, or (LoopValueRefusal) a
// value no loop can run with; none when it is taken.
template <class R>
std::optional<QString> SetField(const config::FieldInfo<R>& field, R& record, const QString& text) {
    const QString name =
        QString::fromLatin1(field.name.data(), static_cast<qsizetype>(field.name.size()));
    const std::optional<machine::TuningField> shown = machine::FieldOfBlockName(field.name);
    std::optional<QString> refused;
    std::visit(
        [&](auto access) {
            auto& value = access(record);
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<V, float>) {
                bool ok = false;
                const double parsed = text.toDouble(&ok);
                if (!ok) {
                    refused = name + QStringLiteral(": Enter a number.");
                } else if (auto range = shown ? machine::LoopValueRefusal(*shown, parsed, name)
                                              : std::nullopt) {
                    refused = range;
                } else if (!std::isfinite(static_cast<float>(parsed))) {
                    refused = name + QStringLiteral(": Enter a number.");
                } else {
                    value = static_cast<float>(parsed);
                }
            } else if constexpr (std::is_same_v<V, std::uint32_t>) {
                bool ok = false;
                const std::uint32_t parsed = text.toUInt(&ok);
                if (!ok) {
                    refused = name + QStringLiteral(": Enter a positive integer.");
                } else if (auto range = shown ? machine::LoopValueRefusal(
                                                    *shown, static_cast<double>(parsed), name)
                                              : std::nullopt) {
                    refused = range;
                } else {
                    value = parsed;
                }
            }
        },
        field.access);
    return refused;
}

template <class R> QString FieldText(const config::FieldInfo<R>& field, R record) {
    return std::visit(
        [&](auto access) {
            const auto& value = access(record);
            using V = std::remove_cvref_t<decltype(value)>;
            if constexpr (std::is_same_v<V, float>) {
                return QString::number(double{value}, 'g', 6);
            } else if constexpr (std::is_integral_v<V>) {
                return QString::number(static_cast<qulonglong>(value));
            } else {
                return QString(); // no edited field is a name
            }
        },
        field.access);
}

void PrintAxis(int axis, const config::AxisTuningParams& tuning,
               const config::AxisDefineParams& define, QTextStream& out) {
    out << QStringLiteral("XYZ")[axis] << " axis on the controller:\n";
    for (const std::string_view name : kEditedFields) {
        const QString shown = name == "uiSyncErrWindow"
                                  ? FieldText(*FieldNamed<config::AxisDefineParams>(name), define)
                                  : FieldText(*FieldNamed<config::AxisTuningParams>(name), tuning);
        out << "  " << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))
            << QString(22 - static_cast<int>(name.size()), QLatin1Char(' ')) << shown << "\n";
    }
}

int RunSet(const QStringList& args, const TuningCommandIo& io, const LinkProvider& connect) {
    std::optional<int> axis;
    std::vector<std::pair<std::string, QString>> values;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--axis") && i + 1 < args.size()) {
            if (axis) {
                io.err << "--axis is given twice; set one axis at a time\n" << kUsage;
                return kExitUsage;
            }
            axis = AxisNamed(args[++i]);
            if (!axis) {
                io.err << "unknown axis " << args[i] << "\n" << kUsage;
                return kExitUsage;
            }
            continue;
        }
        const qsizetype eq = args[i].indexOf(QLatin1Char('='));
        const std::string name = args[i].left(eq).toStdString();
        if (eq <= 0 ||
            std::find(kEditedFields.begin(), kEditedFields.end(), name) == kEditedFields.end()) {
            io.err << "unexpected argument: " << args[i] << "\n" << kUsage;
            return kExitUsage;
        }
        // Which of two values would count is a guess; the command makes none.
        if (std::find_if(values.begin(), values.end(), [&name](const auto& value) {
                return value.first == name;
            }) != values.end()) {
            io.err << QString::fromStdString(name) << " is given twice; give each field once\n";
            return kExitUsage;
        }
        values.emplace_back(name, args[i].mid(eq + 1));
    }
    if (!axis || values.empty()) {
        io.err << kUsage;
        return kExitUsage;
    }
    // The values are checked before anything reaches the controller.
    config::AxisTuningParams tuningCheck;
    config::AxisDefineParams defineCheck;
    for (const auto& [name, text] : values) {
        const std::optional<QString> refused =
            name == "uiSyncErrWindow"
                ? SetField(*FieldNamed<config::AxisDefineParams>(name), defineCheck, text)
                : SetField(*FieldNamed<config::AxisTuningParams>(name), tuningCheck, text);
        if (refused) {
            io.err << *refused << "\n";
            return kExitUsage;
        }
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    config::ParameterStore store;
    if (!store.ReadAllParameters(*link)) {
        io.err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    const auto a = static_cast<std::size_t>(*axis);
    config::AxisTuningSet tuning = store.read.tuning;
    config::AxisDefineSet define = store.read.define;
    bool defineEdited = false;
    for (const auto& [name, text] : values) {
        if (name == "uiSyncErrWindow") {
            SetField(*FieldNamed<config::AxisDefineParams>(name), define[a], text);
            defineEdited = true;
        } else {
            SetField(*FieldNamed<config::AxisTuningParams>(name), tuning[a], text);
        }
    }
    bool written = config::WriteTuningSet(*link, tuning);
    if (written && defineEdited) {
        written = config::WriteDefineSet(*link, define);
    }
    config::AxisTuningSet heldTuning{};
    config::AxisDefineSet heldDefine{};
    if (!config::ReadTuningSet(*link, heldTuning) || !config::ReadDefineSet(*link, heldDefine)) {
        io.err << "the parameters could not be read back from the controller\n";
        return kExitFailed;
    }
    PrintAxis(*axis, heldTuning[a], heldDefine[a], io.out);
    if (!written) {
        io.err << "the controller did not take the parameters\n";
        return kExitFailed;
    }
    if (!(heldTuning[a] == tuning[a]) || (defineEdited && !(heldDefine[a] == define[a]))) {
        io.err << "the controller holds other values than were written\n";
        return kExitFailed;
    }
    return kExitOk;
}

struct CaptureOptions {
    int axis = 0;
    int period = machine::kTuningDefaultPeriod;
    int count = kDefaultCount;
    bool countGiven = false;
    std::optional<std::array<double, 2>> move;
    std::optional<std::uint32_t> band; // counts; the axis's uiSettleCountWindow otherwise
    QString output;
    machine::TuningDataFormat format = machine::TuningDataFormat::Text;
};

std::optional<CaptureOptions> ParseCapture(const QStringList& args, QString& why) {
    CaptureOptions o;
    bool axisGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--fast")) {
            o.period = kFastPeriod;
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
            const auto axis = AxisNamed(value);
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

int RunCapture(const QStringList& args, const TuningCommandIo& io, const LinkProvider& connect) {
    QString why;
    const auto options = ParseCapture(args, why);
    if (!options) {
        io.err << why << "\n" << kUsage;
        return kExitUsage;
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
    int sent = 0;    // moves sent so far
    QString stopped; // why the capture ended early
    // Without --count a capture with --move runs until its second leg is over.
    const bool untilLegsEnd = options->move && !options->countGiven;
    const auto done = [&] {
        return untilLegsEnd ? sent == 2 && !capture.Wanted()
                            : static_cast<int>(rows.size()) >= options->count;
    };
    // Takes a new record; false when the capture must stop.
    const auto take = [&](const records::AxisTuningSample& sample) {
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
    // A controller whose records stop changing ends the capture after this much waiting.
    const long long waitLimitMs =
        untilLegsEnd
            ? 2 * (machine::kLegCapNs + machine::kStartWaitNs) / 1'000'000 + 1000
            : static_cast<long long>(options->count) * 4 * options->period + 50LL * options->period;
    const QString readFailed = QStringLiteral("the controller did not answer a feedback read");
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
        }
        sampler.Stop();
    } else {
        std::optional<std::int64_t> lastStamp;
        for (long long waited = 0; !done() && waited < waitLimitMs; waited += options->period) {
            if (waited > 0) {
                io.wait(options->period);
            }
            std::array<std::uint8_t, link::kLongReplySize> reply{};
            if (!link::CMD_READ_AXIS_FEEDBACK(*link, reply)) {
                stopped = readFailed;
                break;
            }
            const records::AxisTuningSample sample =
                records::DecodeAxisTuningSample(std::span(reply)
                                                    .subspan(records::AxisTuningSampleOffset(a))
                                                    .first<records::AxisTuningSample::kSize>());
            if (lastStamp == sample.timeNs) {
                continue; // nothing new
            }
            lastStamp = sample.timeNs;
            if (!take(sample)) {
                break;
            }
        }
    }
    if (auto leg = capture.Finish()) {
        legs.push_back(std::move(*leg));
    }
    if (!machine::SaveTuningData(options->output, options->format, info, rows, &error)) {
        io.err << error << "\n";
        return kExitFailed;
    }
    io.out << rows.size() << " samples of the " << QStringLiteral("XYZ")[options->axis]
           << " axis written to " << options->output << "\n";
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

} // namespace

int RunTuningCommand(const QStringList& args, const TuningCommandIo& io,
                     const LinkProvider& connect) {
    const QString sub = args.value(0);
    if (sub == QLatin1String("set")) {
        return RunSet(args.mid(1), io, connect);
    }
    if (sub == QLatin1String("capture")) {
        return RunCapture(args.mid(1), io, connect);
    }
    io.err << kUsage;
    return kExitUsage;
}

} // namespace velmora::cli
