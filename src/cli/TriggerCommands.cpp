/*
 * Runs the trigger and synchronization subcommands: it checks the words after the command, obtains
 * a link where one is needed, does the work and turns the outcome into an exit code. Arguments are
 * checked before connecting, so a usage mistake does not reach the controller, and convert works
 * on files alone. Apply, disable and clear-count send the controller a whole settings record and
 * differ in its action field, which is why the last two first read the current record and send it
 * back. Options become a record by way of the settings form, whose rules decide which signals,
 * routes and inputs go together. Results go to the output stream, while errors and notices go to
 * the error stream.
 */
#include "cli/TriggerCommands.h"

#include "cli/ExitCodes.h"
#include "cli/ProgressLine.h"
#include "cli/RecordingRun.h"
#include "link/Commands.h"
#include "link/MachineStatus.h"
#include "link/records/SyncSettings.h"
#include "machine/triggers/SyncSettingsForm.h"
#include "machine/triggers/TriggerLogConversion.h"
#include "machine/triggers/TriggerRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>
#include <vector>

namespace velmora::cli {
namespace {

using machine::SyncSignal;

const char* const kSyncUsage =
    "usage: sync show [--json] | sync disable |\n"
    "       sync apply [--mode none|one-shot|periodic|counted|continuous] [--hz N] [--count N]\n"
    "                  [--signal NAME[:falling]]... [--halt-falling] [--route1 OUTPUT]...\n"
    "                  [--route2 OUTPUT]... [--input1 INPUT[:falling]] [--input2 "
    "INPUT[:falling]]\n";

// The command-line name of a signal: its caption in lower case, "(*)" dropped, other brackets,
// blanks and underscores as hyphens ("SYNC (PROBE)" is sync-probe, "EXP_IN (ZB) (*)"
// exp-in-zb).
QString SignalName(SyncSignal signal) {
    // The " (*)" mark has to go before " (" is replaced. In the other order "exp_in (zb) (*)"
    // would end as "exp-in-zb-*" instead of "exp-in-zb".
    QString caption = machine::SyncSignalCaption(signal).toLower();
    caption.remove(QStringLiteral(" (*)"));
    caption.replace(QStringLiteral(" ("), QStringLiteral("-"));
    caption.remove(QLatin1Char(')'));
    caption.replace(QLatin1Char('_'), QLatin1Char('-'));
    return caption;
}

// Finds a signal by building the name of each one in turn, so the names accepted here are exactly
// those the show command prints. The comparison is case-sensitive and names are lower case.
std::optional<SyncSignal> SignalNamed(const QString& name) {
    for (std::size_t i = 0; i < machine::kSyncSignalCount; ++i) {
        if (SignalName(static_cast<SyncSignal>(i)) == name) {
            return static_cast<SyncSignal>(i);
        }
    }
    return std::nullopt;
}

// Gives the position within the input or output list, not the SyncSignal value. That position is
// also the bit number in the channel words, as ListNames reads them.
std::optional<std::size_t> ListIndex(const QString& name, std::size_t count,
                                     SyncSignal (*signalOf)(std::size_t)) {
    for (std::size_t i = 0; i < count; ++i) {
        if (SignalName(signalOf(i)) == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Nothing comes back when the read command fails; each caller reports that itself and returns
// kExitFailed.
std::optional<records::SyncSettings> ReadSettings(link::LinkContext& link) {
    std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
    if (!link::CMD_READ_SYNC_SETTINGS(link, bytes)) {
        return std::nullopt;
    }
    return records::DecodeSyncSettings(bytes);
}

// The record is taken by value, so the action is stamped on a copy and the caller's settings stay
// as they were; RunApply prints its own afterwards. The other fields go out as given, so a caller
// that wants just the action must pass the controller's current settings.
bool WriteSettings(link::LinkContext& link, records::SyncSettings settings,
                   records::SyncAction action) {
    settings.action = static_cast<std::uint16_t>(action);
    std::array<std::uint8_t, records::SyncSettings::kSize> bytes{};
    records::EncodeSyncSettings(settings, bytes);
    return link::CMD_WRITE_SYNC_SETTINGS(link, bytes);
}

// The mode number is the index into the names, so 3 reads "Periodic (Counted)" and 5, past the
// end, reads "unknown (5)".
QString ModeName(std::uint16_t mode) {
    static const std::array<const char*, 5> names = {"None", "One Shot", "Periodic",
                                                     "Periodic (Counted)", "Continuous"};
    return mode < names.size() ? QString::fromLatin1(names[mode])
                               : QStringLiteral("unknown (%1)").arg(mode);
}

// A set bit means falling. The callers use bits 0 and 1 for the inputs of channels 1 and 2 and bit
// 3 for the halt probe: a mask of 0x9 is falling on channel 1, rising on channel 2 and falling for
// the probe.
QString Edge(std::uint32_t edgeMask, int bit) {
    return (edgeMask & (1U << bit)) != 0 ? QStringLiteral("falling") : QStringLiteral("rising");
}

// Bit i of the word stands for entry i of the list, so 0x5 gives the names of entries 0 and 2.
// Bits at or above count are ignored.
QStringList ListNames(std::uint16_t word, std::size_t count, SyncSignal (*signalOf)(std::size_t)) {
    QStringList names;
    for (std::size_t i = 0; i < count; ++i) {
        if ((word & (1U << i)) != 0) {
            names << SignalName(signalOf(i));
        }
    }
    return names;
}

QString ListText(const QStringList& names) {
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// The signals the dialog would show checked (inputs go through the channels), each with its
// edge as falling or not.
std::vector<std::pair<SyncSignal, bool>> CheckedSignals(const machine::SyncSettingsForm& form) {
    std::vector<std::pair<SyncSignal, bool>> checked;
    // The inputs hold the lowest SyncSignal values, so starting at kSyncInputCount skips them.
    // FormFromOptions relies on the same order to refuse inputs given with --signal.
    for (std::size_t i = machine::kSyncInputCount; i < machine::kSyncSignalCount; ++i) {
        const auto s = static_cast<SyncSignal>(i);
        if (form.Checked(s)) {
            checked.emplace_back(s, form.Falling(s));
        }
    }
    return checked;
}

// The same settings as PrintSettings, one object.
void PrintSettingsJson(const records::SyncSettings& r, QTextStream& out) {
    // Which signals count as checked is decided by the form, not by reading enable bits here. The
    // channels, delays and timing below come straight from the record.
    const machine::SyncSettingsForm form = machine::SyncSettingsForm::FromRecord(r);
    const auto edge = [](bool falling) {
        return falling ? QStringLiteral("falling") : QStringLiteral("rising");
    };
    QJsonArray signalList;
    for (const auto& [s, falling] : CheckedSignals(form)) {
        signalList.append(QJsonObject{{QStringLiteral("name"), SignalName(s)},
                                      {QStringLiteral("edge"), edge(falling)}});
    }
    const std::array<std::uint16_t, 2> outputs = {r.channel1Outputs, r.channel2Outputs};
    const std::array<std::uint16_t, 2> inputs = {r.channel1Input, r.channel2Input};
    QJsonArray channels;
    for (std::size_t c = 0; c < 2; ++c) {
        // The edge is null when the channel has no input, because its bit in the mask would
        // otherwise read as "rising" for an input that does not exist.
        channels.append(
            QJsonObject{{QStringLiteral("channel"), static_cast<int>(c + 1)},
                        {QStringLiteral("outputs"),
                         QJsonArray::fromStringList(ListNames(outputs[c], machine::kSyncOutputCount,
                                                              machine::SyncOutputSignal))},
                        {QStringLiteral("inputs"),
                         QJsonArray::fromStringList(ListNames(inputs[c], machine::kSyncInputCount,
                                                              machine::SyncInputSignal))},
                        {QStringLiteral("inputEdge"),
                         inputs[c] != 0 ? QJsonValue(Edge(r.edgeMask, static_cast<int>(c)))
                                        : QJsonValue(QJsonValue::Null)}});
    }
    // Two delays have record fields of their own; the rest sit in an array in output-list order,
    // so each is keyed by the name of the output at the same index.
    QJsonObject delays{{QStringLiteral("exp-sync-out"), static_cast<qint64>(r.expSyncOutDelay)},
                       {QStringLiteral("prof-out-lb"), static_cast<qint64>(r.profOutDelay)}};
    for (std::size_t j = 0; j < machine::kSyncOutputCount; ++j) {
        delays.insert(SignalName(machine::SyncOutputSignal(j)),
                      static_cast<qint64>(r.outputDelays[j]));
    }
    // The period counts units of 10 ns, so the frequency is 100,000,000 divided by it: 100,000
    // gives 1000 Hz. The division drops any fraction (a period of 3 gives 33333333), and the
    // period is included as the exact value. A period of 0 gives null, which also avoids dividing
    // by zero.
    const QJsonObject o{{QStringLiteral("signals"), signalList},
                        {QStringLiteral("haltProbe"), form.Checked(SyncSignal::SyncProbe)
                                                          ? QJsonValue(Edge(r.edgeMask, 3))
                                                          : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("channels"), channels},
                        {QStringLiteral("triggerMode"), ModeName(r.triggerMode)},
                        {QStringLiteral("frequencyHz"),
                         r.triggerPeriod == 0
                             ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(static_cast<qint64>(100'000'000U / r.triggerPeriod))},
                        {QStringLiteral("period"), static_cast<qint64>(r.triggerPeriod)},
                        {QStringLiteral("count"), static_cast<qint64>(r.triggerCount)},
                        {QStringLiteral("delaysUs"), delays}};
    out << QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void PrintSettings(const records::SyncSettings& r, QTextStream& out) {
    // The signals as the dialog would show them (inputs through the channels below).
    const machine::SyncSettingsForm form = machine::SyncSettingsForm::FromRecord(r);
    QStringList signalList;
    for (const auto& [s, falling] : CheckedSignals(form)) {
        signalList << SignalName(s) +
                          (falling ? QStringLiteral(" (falling)") : QStringLiteral(" (rising)"));
    }
    out << "Signals:        "
        << (signalList.isEmpty() ? QStringLiteral("none") : signalList.join(QStringLiteral(", ")))
        << "\n";
    // The halt edge is printed just when the probe signal is checked; the JSON form gives null in
    // the other case.
    if (form.Checked(SyncSignal::SyncProbe)) {
        out << "HALT (PROBE):   " << Edge(r.edgeMask, 3) << "\n";
    }
    const std::array<std::uint16_t, 2> outputs = {r.channel1Outputs, r.channel2Outputs};
    const std::array<std::uint16_t, 2> inputs = {r.channel1Input, r.channel2Input};
    for (std::size_t c = 0; c < 2; ++c) {
        out << "Channel " << c + 1 << ":      LB --> ZB "
            << ListText(ListNames(outputs[c], machine::kSyncOutputCount, machine::SyncOutputSignal))
            << "; LB <-- ZB "
            << ListText(ListNames(inputs[c], machine::kSyncInputCount, machine::SyncInputSignal));
        // An edge is meaningful just for a channel with an input, so without one the line ends
        // after "none".
        if (inputs[c] != 0) {
            out << " (" << Edge(r.edgeMask, static_cast<int>(c)) << ")";
        }
        out << "\n";
    }
    out << "Trigger mode:   " << ModeName(r.triggerMode) << "\n";
    // Same conversion as in the JSON form: a period of 250 prints as 400000 Hz, and 0 prints "-"
    // instead of being divided by.
    out << "Frequency:      "
        << (r.triggerPeriod == 0 ? QStringLiteral("-")
                                 : QStringLiteral("%1 Hz").arg(100'000'000U / r.triggerPeriod))
        << " (period " << r.triggerPeriod << " x 10 ns)\n";
    out << "Count:          " << r.triggerCount << "\n";
    out << "Delays (us):    exp-sync-out " << r.expSyncOutDelay << ", prof-out-lb "
        << r.profOutDelay;
    for (std::size_t j = 0; j < machine::kSyncOutputCount; ++j) {
        out << ", " << SignalName(machine::SyncOutputSignal(j)) << " " << r.outputDelays[j];
    }
    out << "\n";
}

// The form the apply options describe; nothing, with the reason in why, for a bad option.
std::optional<machine::SyncSettingsForm> FormFromOptions(const QStringList& args, QString& why) {
    machine::SyncSettingsForm form;
    form.SetNone(false);
    std::optional<records::TriggerMode> mode;
    // The index in this list is cast to TriggerMode, so the order has to follow that enum and
    // agree with ModeName: "counted" is 3, shown later as "Periodic (Counted)".
    const QStringList modes = {QStringLiteral("none"), QStringLiteral("one-shot"),
                               QStringLiteral("periodic"), QStringLiteral("counted"),
                               QStringLiteral("continuous")};
    bool haltFalling = false;
    // Routes and inputs are only collected during the loop and resolved after it. Whether an
    // output can be routed depends on the signals checked, so this lets --route1 stand before its
    // --signal on the command line.
    std::array<QStringList, 2> routes;
    std::array<QString, 2> inputs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        // The one option without a value has to be handled before the test for a following word,
        // or it would be refused as the last argument and swallow the next word elsewhere.
        if (option == QLatin1String("--halt-falling")) {
            haltFalling = true;
            continue;
        }
        // From here on each option needs a value, so a last word standing alone is refused,
        // whether it is a known option such as --hz or a stray word.
        if (i + 1 >= args.size()) {
            why = QStringLiteral("unexpected argument: %1").arg(option);
            return std::nullopt;
        }
        const QString value = args[++i];
        // A mode outside the list fails this condition and falls through to the last branch, so
        // "--mode fast" is reported with both words. When --mode is repeated, the last one counts.
        if (option == QLatin1String("--mode") && modes.contains(value)) {
            mode = static_cast<records::TriggerMode>(modes.indexOf(value));
        } else if (option == QLatin1String("--hz")) {
            // The text is stored as typed; SettingsFromOptions learns from Accept whether the
            // frequency and the count are acceptable.
            form.SetHz(value);
        } else if (option == QLatin1String("--count")) {
            form.SetCount(value);
        } else if (option == QLatin1String("--signal")) {
            // The part before the colon is the name: "sync-probe:falling" looks up "sync-probe",
            // and the suffix is examined further down.
            const auto signal = SignalNamed(value.section(QLatin1Char(':'), 0, 0));
            if (!signal || static_cast<std::size_t>(*signal) < machine::kSyncInputCount) {
                why = QStringLiteral("unknown signal %1 (inputs go with --input1/--input2)")
                          .arg(value);
                return std::nullopt;
            }
            form.SetChecked(*signal, true);
            // The form may decline to check a signal that conflicts with one already checked, so
            // the result is read back and a refusal becomes an error instead of a silently missing
            // signal. The outcome therefore depends on the order of the --signal options.
            if (!form.Checked(*signal)) {
                why = QStringLiteral("%1 excludes a laser signal given before").arg(value);
                return std::nullopt;
            }
            form.SetFalling(*signal, value.endsWith(QLatin1String(":falling")));
        } else if (option == QLatin1String("--route1") || option == QLatin1String("--route2")) {
            // Repeated routes add up for a channel, while a repeated input option below replaces
            // the earlier one, since a channel takes a single input here.
            routes[option.endsWith(QLatin1Char('1')) ? 0 : 1] << value;
        } else if (option == QLatin1String("--input1") || option == QLatin1String("--input2")) {
            inputs[option.endsWith(QLatin1Char('1')) ? 0 : 1] = value;
        } else {
            why = QStringLiteral("unexpected argument: %1 %2").arg(option, value);
            return std::nullopt;
        }
    }
    form.SetHaltFalling(haltFalling);
    // Channel 1 is settled in full before channel 2, so the form already holds the first channel's
    // routes when it is asked about the second. A name given for both channels is judged in that
    // order.
    for (std::size_t c = 0; c < 2; ++c) {
        for (const QString& name : routes[c]) {
            const auto j = ListIndex(name, machine::kSyncOutputCount, machine::SyncOutputSignal);
            // The missing index is tested first because the second half dereferences it. An
            // unknown name and an output the form does not offer share one message.
            if (!j || !form.OutputEnabled(c, *j)) {
                why = QStringLiteral("%1 cannot be routed on channel %2: give it with --signal "
                                     "and on one channel only")
                          .arg(name)
                          .arg(c + 1);
                return std::nullopt;
            }
            form.SetOutputRouted(c, *j, true);
        }
        if (inputs[c].isEmpty()) {
            continue;
        }
        const QString name = inputs[c].section(QLatin1Char(':'), 0, 0);
        const auto k = ListIndex(name, machine::kSyncInputCount, machine::SyncInputSignal);
        // The fallback to entry 0 just gives the constant a value when the name is unknown; it is
        // not used then, because the check on k below returns first.
        const SyncSignal signal = machine::SyncInputSignal(k.value_or(0));
        // An input has no --signal of its own, so naming it here is what checks it. This comes
        // before InputEnabled is asked, so that the answer takes the checked signal into account.
        if (k) {
            form.SetChecked(signal, true);
            form.SetFalling(signal, inputs[c].endsWith(QLatin1String(":falling")));
        }
        if (!k || !form.InputEnabled(c, *k)) {
            why = QStringLiteral("%1 cannot be the input of channel %2").arg(inputs[c]).arg(c + 1);
            return std::nullopt;
        }
        form.SetInput(c, *k);
    }
    // Without --mode the form keeps the mode it started with.
    if (mode) {
        form.SetMode(*mode);
    }
    return form;
}

// The settings the apply options describe (nothing when none are given: the controller's own
// are applied); kExitOk in code unless an option is bad.
std::optional<records::SyncSettings> SettingsFromOptions(const QStringList& args, QTextStream& err,
                                                         int& code) {
    // An empty result can mean "no options given" or "bad option", so the caller has to look at
    // code first. It is kExitOk for no options, then kExitUsage throughout the checks so that both
    // error returns carry it, and kExitOk again once the form is accepted.
    code = kExitOk;
    if (args.isEmpty()) {
        return std::nullopt;
    }
    code = kExitUsage;
    QString why;
    const auto form = FormFromOptions(args, why);
    if (!form) {
        err << why << "\n" << kSyncUsage;
        return std::nullopt;
    }
    // The form checks its values as a whole and names the field it objects to, which is mapped
    // back to the option the user typed. No option here sets a delay, hence the plain words for
    // that case.
    const machine::SyncAcceptance accepted = form->Accept();
    if (!accepted.settings) {
        const char* field = accepted.field == machine::SyncField::Hz      ? "--hz"
                            : accepted.field == machine::SyncField::Count ? "--count"
                                                                          : "a delay";
        err << field << ": " << accepted.prompt << "\n";
        return std::nullopt;
    }
    code = kExitOk;
    return accepted.settings;
}

int RunApply(link::LinkContext& link, std::optional<records::SyncSettings> settings,
             QTextStream& out, QTextStream& err) {
    // Without options the controller's current settings are applied again, so they have to be read
    // first.
    if (!settings) {
        settings = ReadSettings(link);
        if (!settings) {
            err << "the settings could not be read from the controller\n";
            return kExitFailed;
        }
    }
    // This covers built settings as well as those just read. Nothing has been written at this
    // point, and the exit code is kExitRefused rather than kExitFailed.
    if (settings->enableMask == 0) {
        err << "nothing to apply: no signal is enabled\n";
        return kExitRefused;
    }
    if (!WriteSettings(link, *settings, records::SyncAction::Apply)) {
        err << "the controller did not take the settings\n";
        return kExitFailed;
    }
    // Reached after a successful write only. What is printed is the record that was sent, not one
    // read back from the controller.
    PrintSettings(*settings, out);
    out << "Applied.\n";
    return kExitOk;
}

int RunRecord(const QStringList& args, const TriggerCommandIo& io, const LinkProvider& connect) {
    const std::optional<RecordingRequest> request = ParseRecordingRequest(args);
    if (!request) {
        io.err << "usage: triggers record [--seconds N (1 or more)] -o FILE\n";
        return kExitUsage;
    }
    const QString& output = request->output;
    QString error;
    // A null link means the connection failed, and the exit code is then worked out from the error
    // text, so that text has to reach ExitCodeForConnectFailure unchanged.
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    // The recorder reads its records through this link, so the link has to stay valid until the
    // recorder is gone.
    machine::TriggerRecorder recorder(machine::ReadTriggerRecordsFrom(*link));
    if (!recorder.StartFile(output, error)) {
        io.err << error << "\n";
        return kExitFailed;
    }
    // The notice goes to the error stream, which keeps the output stream for the result. It is
    // flushed because the wait that follows can be long and a buffered notice would show up only
    // after it.
    io.err << "Recording trigger records to " << output
           << (request->seconds ? QStringLiteral(" for %1 s").arg(*request->seconds) : QString())
           << "; Ctrl+C stops.\n";
    io.err.flush();
    // The wait is given the recorder's write state as well as the stop request, so a file that no
    // longer takes records can be noticed without Ctrl+C.
    WaitWhileRecording(
        *request, [&recorder] { return recorder.WriteFailed(); }, io.stopRequested);
    // Recording is stopped before the count and the failure flag are read, so both describe the
    // finished file.
    recorder.Stop();
    io.out << recorder.RecordsWritten() << " trigger records written to " << output << "\n";
    // The count has been printed already, so a failed recording still tells how many records were
    // written.
    if (recorder.WriteFailed()) {
        io.err << "the file stopped taking records; it holds every whole record written\n";
        return kExitFailed;
    }
    return kExitOk;
}

const char* const kConvertUsage =
    "usage: triggers convert FILE [--input1 INPUT] [--input2 INPUT] [--force]\n";

// A data file that cannot be read, or that is also the output, counts as a wrong argument and
// gives kExitUsage. The cases that break out of the switch give kExitFailed.
int ConvertExitCode(machine::ConversionFailure failure) {
    switch (failure) {
    case machine::ConversionFailure::Unreadable:
    case machine::ConversionFailure::SameFile:
        return kExitUsage;
    case machine::ConversionFailure::TextExists:
    case machine::ConversionFailure::Unwritable:
    case machine::ConversionFailure::Stopped:
        break;
    }
    return kExitFailed;
}

int RunConvert(const QStringList& args, const TriggerCommandIo& io) {
    QString data;
    std::array<std::uint16_t, 2> inputs{};
    machine::ConversionControl control;
    control.replaceExisting = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const bool input =
            args[i] == QLatin1String("--input1") || args[i] == QLatin1String("--input2");
        // An input option standing last has no name to take. It then fails the later branches too,
        // as it starts with a hyphen, and ends in the usage text.
        if (input && i + 1 < args.size()) {
            const auto k =
                ListIndex(args[i + 1], machine::kSyncInputCount, machine::SyncInputSignal);
            if (!k) {
                io.err << "unknown input " << args[i + 1] << "\n";
                return kExitUsage;
            }
            // The input becomes a word with one bit set, in the layout ListNames reads: entry 2
            // gives 4. A channel whose option is not given stays 0.
            inputs[args[i].endsWith(QLatin1Char('1')) ? 0 : 1] =
                static_cast<std::uint16_t>(1U << *k);
            ++i;
        } else if (args[i] == QLatin1String("--force")) {
            control.replaceExisting = true;
        } else if (data.isEmpty() && !args[i].startsWith(QLatin1Char('-'))) {
            data = args[i];
        } else {
            // An empty file name doubles as the error mark. A second file name or an unknown
            // option clears it and leaves the loop, so the check below prints the usage.
            data.clear();
            break;
        }
    }
    if (data.isEmpty()) {
        io.err << kConvertUsage;
        return kExitUsage;
    }
    ProgressLine progress(io.err, io.errIsTerminal, QStringLiteral("Converting %1").arg(data));
    // One callback serves both purposes: it draws the progress and answers whether to go on. The
    // stop function is tested before the call because calling an empty std::function throws.
    control.keepGoing = [&](qint64 done, qint64 total) {
        progress.Show(done, total);
        return !(io.stopRequested && io.stopRequested());
    };
    QString error;
    const auto done = machine::ConvertTriggerLog(data, inputs[0], inputs[1], error, &control);
    // Progress and messages share the error stream, so the progress line is removed before
    // anything else is printed, on success and on failure.
    progress.Clear();
    if (!done) {
        io.err << error;
        // The hint about --force is added just for an existing text file, the one failure that
        // option is meant to overcome.
        if (control.failure == machine::ConversionFailure::TextExists) {
            io.err << " Give --force to replace it.";
        }
        io.err << "\n";
        return ConvertExitCode(control.failure);
    }
    io.out << done->records << " records written to " << done->textPath << "\n"
           << machine::ConversionDoneText(*done) << "\n";
    return kExitOk;
}

// The controller's settings sent back with the clear-count action, as the Testing view's
// trigger count does on a double-click; then the count as the status gives it.
int RunClearCount(const QStringList& args, const TriggerCommandIo& io,
                  const LinkProvider& connect) {
    if (!args.isEmpty()) {
        io.err << "usage: triggers clear-count\n";
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    // The action travels inside a full settings record, so the current one is read first; sending
    // anything else would put other settings in the write.
    const auto settings = ReadSettings(*link);
    if (!settings) {
        io.err << "the settings could not be read from the controller\n";
        return kExitFailed;
    }
    if (!WriteSettings(*link, *settings, records::SyncAction::ClearCount)) {
        io.err << "the controller did not take the clear-count action\n";
        return kExitFailed;
    }
    // The count is read back from the status rather than assumed to be 0. If this read fails the
    // exit code is kExitFailed although the clear was accepted, and the message says so.
    std::array<std::uint8_t, link::kMachineStatusSize> record{};
    if (!link::CMD_READ_STATUS(*link, record)) {
        io.err << "the trigger count was cleared, but the status could not be read after\n";
        return kExitFailed;
    }
    io.out << "Trigger count cleared; the count is now "
           << link::DecodeMachineStatus(record).triggerCount << ".\n";
    return kExitOk;
}

} // namespace

int RunTriggersCommand(const QStringList& args, const TriggerCommandIo& io,
                       const LinkProvider& connect) {
    // Qt's value(0) returns an empty string for an empty list, so a call without a subcommand ends
    // in the usage text below instead of indexing out of range.
    const QString sub = args.value(0);
    if (sub == QLatin1String("clear-count")) {
        return RunClearCount(args.mid(1), io, connect);
    }
    if (sub == QLatin1String("record")) {
        return RunRecord(args.mid(1), io, connect);
    }
    if (sub == QLatin1String("convert")) {
        return RunConvert(args.mid(1), io);
    }
    io.err << "usage: triggers record [--seconds N] -o FILE\n"
           << kConvertUsage << "       triggers clear-count\n";
    return kExitUsage;
}

int RunSyncCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                   const LinkProvider& connect) {
    const QString sub = args.value(0);
    const bool known = sub == QLatin1String("show") || sub == QLatin1String("apply") ||
                       sub == QLatin1String("disable");
    const bool json =
        sub == QLatin1String("show") && args.size() == 2 && args[1] == QLatin1String("--json");
    // Just apply takes further words, apart from the exact form "show --json". This lets the call
    // below treat whatever is left as apply options.
    if (!known || (sub != QLatin1String("apply") && args.size() > 1 && !json)) {
        err << kSyncUsage;
        return kExitUsage;
    }
    int code = kExitOk;
    // The --json word is withheld, since it would be refused as an apply option. For show and
    // disable the list is empty by now, so code stays kExitOk and nothing is built.
    const auto built = SettingsFromOptions(json ? QStringList() : args.mid(1), err, code);
    if (code != kExitOk) {
        return code;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    if (sub == QLatin1String("apply")) {
        return RunApply(*link, built, out, err);
    }
    // Show prints this record, while disable sends it back below with just the action changed, so
    // the other settings go out as they were read.
    const auto settings = ReadSettings(*link);
    if (!settings) {
        err << "the settings could not be read from the controller\n";
        return kExitFailed;
    }
    if (json) {
        PrintSettingsJson(*settings, out);
        return kExitOk;
    }
    if (sub == QLatin1String("show")) {
        PrintSettings(*settings, out);
        return kExitOk;
    }
    if (!WriteSettings(*link, *settings, records::SyncAction::Disable)) {
        err << "the controller did not take the settings\n";
        return kExitFailed;
    }
    out << "Synchronization disabled.\n";
    return kExitOk;
}

} // namespace velmora::cli
