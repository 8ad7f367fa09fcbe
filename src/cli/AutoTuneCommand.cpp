/*
 * Runs the auto-tuner from the command line: parse the options, connect, settle the travel window,
 * ask for consent, tune, then report. The machine link is opened before the consent check, because
 * the default window comes from the axis's present position and the refusal names that window.
 * Only the report goes to the output stream; prompts, progress and errors go to the error stream,
 * so JSON output can be piped. The exit code is success only if the outcome is Better and any
 * requested file was written.
 */
#include "cli/AutoTuneCommand.h"

#include "cli/ExitCodes.h"
#include "fileio/WholeFile.h"
#include "machine/autotune/AutoTuner.h"
#include "machine/autotune/LinkTunerPort.h"
#include "machine/autotune/TuneReportText.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli {
namespace {
using machine::autotune::TunePreset;

struct AutoTuneOptions {
    int axis = 0;
    std::optional<machine::autotune::TravelWindow> window;
    TunePreset preset = TunePreset::Standard;
    bool apply = false;
    bool json = false;
    bool yes = false;
    QString output;
};

// Flags stand alone, while any other option takes the next argument as its value. The first
// problem ends the parse with its reason in why. A repeated --axis is refused; for the other
// options the last one given wins.
std::optional<AutoTuneOptions> Parse(const QStringList& args, QString& why) {
    AutoTuneOptions o;
    bool axisGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--apply")) {
            o.apply = true;
            continue;
        }
        if (option == QLatin1String("--json")) {
            o.json = true;
            continue;
        }
        if (option == QLatin1String("--yes")) {
            o.yes = true;
            continue;
        }
        // Reached by an unknown word at the end as well as by an option whose value is missing,
        // hence the general wording.
        if (i + 1 >= args.size()) {
            why = QStringLiteral("unexpected argument: %1").arg(option);
            return std::nullopt;
        }
        const QString value = args[++i];
        bool ok = true;
        if (option == QLatin1String("--axis")) {
            const auto axis = TuningAxisNamed(value);
            ok = axis.has_value() && !axisGiven;
            // The fallback of 0 never reaches a run, since ok is already false in that case.
            o.axis = axis.value_or(0);
            axisGiven = true;
        } else if (option == QLatin1String("--window")) {
            const QStringList parts = value.split(QLatin1Char(','));
            bool first = false;
            bool second = parts.size() == 2;
            const double a = parts.value(0).toDouble(&first);
            const double b = parts.value(1).toDouble(&second);
            ok = first && second && std::isfinite(a) && std::isfinite(b) && a != b;
            // The ends may come in either order: "80,20" becomes 20 to 80.
            o.window = machine::autotune::TravelWindow{std::min(a, b), std::max(a, b)};
        } else if (option == QLatin1String("--preset")) {
            const auto preset = machine::autotune::PresetNamed(value);
            ok = preset.has_value();
            o.preset = preset.value_or(TunePreset::Standard);
        } else if (option == QLatin1String("-o")) {
            o.output = value;
            // A leading dash means that the file name was forgotten: without this check "-o
            // --json" would write to a file called --json.
            ok = !value.isEmpty() && !value.startsWith(QLatin1Char('-'));
        } else {
            ok = false;
        }
        if (!ok) {
            why = QStringLiteral("bad argument: %1 %2").arg(option, value);
            return std::nullopt;
        }
    }
    if (!axisGiven) {
        why = QStringLiteral("--axis is needed");
        return std::nullopt;
    }
    return o;
}

// The tuner's time is the command's: its wait (real time, or a test's stepped machine time).
class WaitClock : public machine::autotune::TunerClock {
public:
    // Keeps a reference, not a copy, so the function has to outlive the clock.
    explicit WaitClock(const std::function<void(int)>& wait) : wait_(wait) {}
    void Wait(std::chrono::microseconds time) override {
        // Whole milliseconds, rounded down but at least 1: 2500 µs waits 2 ms and 300 µs waits 1
        // ms. A wait of 0 might let no time pass at all.
        wait_(std::max(1, static_cast<int>(time.count() / 1000)));
    }

private:
    const std::function<void(int)>& wait_;
};

QString WindowText(const machine::autotune::TravelWindow& w) {
    return QStringLiteral("between %1 and %2 mm")
        .arg(QString::number(w.low, 'f', 3), QString::number(w.high, 'f', 3));
}
} // namespace

int RunAutoTune(const QStringList& args, const TuningCommandIo& io, const LinkProvider& connect) {
    QString why;
    const std::optional<AutoTuneOptions> o = Parse(args, why);
    if (!o) {
        io.err << why << "\n" << kAutoTuneUsage;
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return kExitNoController;
    }
    machine::autotune::LinkTunerPort port(*link);
    // The axis number indexes the letters, so it has to be 0, 1 or 2.
    const QChar letter = QLatin1Char("XYZ"[o->axis]);
    machine::autotune::TravelWindow window;
    if (o->window) {
        window = *o->window;
    } else {
        const auto sample = port.ReadSample(o->axis);
        const auto define = port.ReadDefineSet();
        const auto resolution =
            define ? define->at(static_cast<std::size_t>(o->axis)).uiLinearResolution : 0U;
        // A resolution of 0 stands for a failed read as well as a zero setting; either would make
        // the division below meaningless.
        if (!sample || resolution == 0) {
            io.err << "the axis's position could not be read\n";
            return kExitFailed;
        }
        // Counts divided by counts per millimetre: 50,000 at a resolution of 1000 is 50 mm, and
        // the window reaches the default half width to either side.
        const double at = sample->linPosSrc / static_cast<double>(resolution);
        window = {at - kDefaultWindowHalfWidth, at + kDefaultWindowHalfWidth};
    }
    // Without --yes the run stops here, before the tuner exists, and so before it can move
    // anything.
    if (!o->yes) {
        io.err << "Auto-tune would move the " << letter << " axis " << WindowText(window)
               << ": add --yes to run it.\n";
        return kExitUsage;
    }
    io.err << "The machine will move: the " << letter << " axis " << WindowText(window)
           << ", measuring, then proving the proposal.\n";
    // Flushed so that the warning is seen before the motion starts, not after.
    io.err.flush();

    WaitClock clock(io.wait);
    machine::autotune::AutoTuner tuner(port, clock);
    tuner.stopRequested = io.stopRequested;
    tuner.onPhase = [&io](machine::autotune::TunePhase phase) {
        // Indexed by the phase's value, so the names have to follow the order of TunePhase, and a
        // new phase needs a name here.
        static constexpr const char* kNames[] = {"checking",  "exciting", "fitting",
                                                 "designing", "proving",  "done"};
        io.err << kNames[static_cast<std::size_t>(phase)] << "...\n";
        io.err.flush();
    };
    machine::autotune::TuneRequest request;
    request.axis = o->axis;
    request.window = window;
    request.preset = o->preset;
    // Passes --apply on to the tuner as its request to keep the result.
    request.keep = o->apply;
    const machine::autotune::TuneReport report = tuner.Run(request);

    // The report is printed, and saved if asked, before the outcome is judged, so that a failed
    // run leaves its report too.
    const QByteArray text = o->json ? machine::autotune::TuneReportJson(report, o->axis)
                                    : machine::autotune::TuneReportText(report, o->axis).toUtf8();
    io.out << QString::fromUtf8(text);
    io.out.flush();
    // Tuning is over by now: a file that cannot be written changes the exit code, not what the
    // tuner did.
    if (!o->output.isEmpty() && !fileio::WriteWholeFile(o->output, text, &error)) {
        io.err << "the report could not be written: " << error << "\n";
        return kExitFailed;
    }
    if (report.outcome != machine::autotune::TuneOutcome::Better) {
        io.err << "Auto-tune " << machine::autotune::OutcomeName(report.outcome) << ": "
               << report.reason << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace velmora::cli
