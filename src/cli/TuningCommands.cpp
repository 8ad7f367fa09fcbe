/*
 * Routes a tuning subcommand to its handler and carries out "set" here, while "capture" and
 * "autotune" are passed on to other units. A set goes through fixed stages: parse the words, try
 * every value on scratch blocks, connect, read the controller's parameters, edit copies, write
 * them, read them back, print and compare. Because the trial comes before the connection, a
 * mistyped value costs no traffic. The edited fields live in two parameter blocks, tuning and
 * define, and templates over the block type let both share one lookup, one parser and one
 * formatter. Storing is a last, optional stage that runs after the comparison has passed.
 */
#include "cli/TuningCommands.h"

#include "cli/AutoTuneCommand.h"
#include "cli/ExitCodes.h"
#include "cli/TuningCapture.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "machine/LinkCommandPort.h"
#include "machine/configuration/ConfigWorkflow.h"
#include "machine/tuning/TuningFields.h"

#include <QDateTime>
#include <cmath>
#include <optional>
#include <vector>

namespace velmora::cli {

// The axis letter in either case, on purpose: "x" can only mean the X axis, and shell users
// type it so.
std::optional<int> TuningAxisNamed(const QString& name) {
    const QString upper = name.toUpper();
    // The length test has to stand beside contains(), which is also true for an empty string and
    // for runs such as "XY". With it, "y" becomes "Y" and gives 1, while "" and "xy" give none.
    if (upper.size() != 1 || !QStringLiteral("XYZ").contains(upper)) {
        return std::nullopt;
    }
    return static_cast<int>(QStringLiteral("XYZ").indexOf(upper));
}

namespace {

// The fields the Tuning view edits, in its order; uiSyncErrWindow is the define block's.
const std::array<std::string_view, 11> kEditedFields = {"fVelKp",          "fVelKi",
                                                        "fPosKp",          "fPosKi",
                                                        "fKvff",           "fKaff",
                                                        "uiSyncErrWindow", "uiFollowingErrWindow",
                                                        "uiLPFFreq",       "fVelIntegSettleLimit",
                                                        "fVelIntegLimit"};

// Matches the name exactly, case included, and gives nullptr when the block has no such field.
// Callers here dereference the result at once, so every name in kEditedFields must exist in the
// block it is looked up in: uiSyncErrWindow in AxisDefineParams, the others in AxisTuningParams.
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
    // None when the block name has no matching TuningField; the value then gets only the number
    // checks below and no LoopValueRefusal.
    const std::optional<machine::TuningField> shown = machine::FieldOfBlockName(field.name);
    std::optional<QString> refused;
    std::visit(
        [&](auto access) {
            // A reference into the record, so the assignments below change the caller's block
            // directly. A refused value leaves the record as it was.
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
                    // Tests the value after narrowing to float: "1e39" parses as a double but
                    // becomes infinity as a float, so it is refused here rather than written to
                    // the block.
                    refused = name + QStringLiteral(": Enter a number.");
                } else {
                    value = static_cast<float>(parsed);
                }
            } else if constexpr (std::is_same_v<V, std::uint32_t>) {
                bool ok = false;
                // toUInt fails on a minus sign, on a fraction such as "1.5" and on anything above
                // 4294967295, so no value can wrap round.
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
                // Six significant digits are for reading only: a float 0.1 shows as 0.1 rather
                // than its longer double expansion. RunSet compares the blocks themselves, not
                // these texts, so rounding here cannot hide a difference.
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
        // Pads names to a column of 22. The longest edited names have 20 characters, which leaves
        // two spaces; a name longer than 22 would make the count negative.
        out << "  " << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))
            << QString(22 - static_cast<int>(name.size()), QLatin1Char(' ')) << shown << "\n";
    }
}

// The Save Configuration workflow after a set: the values then survive a restart.
int Store(link::LinkContext& link, config::ParameterStore& store, bool yes,
          const TuningCommandIo& io) {
    machine::LinkCommandPort port(link, store);
    const machine::StoreOutcome outcome = machine::StoreConfiguration(
        port, store, static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()),
        [&io, yes](const QString& question) {
            // The question is printed even under --yes, so the output shows what was agreed to; in
            // that case io.in is not read.
            io.out << question.trimmed();
            if (yes) {
                io.out << " (--yes)\n";
                return true;
            }
            return ConfirmOnTerminal(io.in, io.out);
        });
    switch (outcome) {
    case machine::StoreOutcome::Stored:
        io.out << "Stored in the controller: the values survive a restart.\n";
        return kExitOk;
    case machine::StoreOutcome::Declined:
        // Declining undoes nothing: RunSet has already written the values, so they stay in use,
        // and the exit code tells this apart from a failed store.
        io.err << "Not stored: the controller runs on the new values until it restarts.\n";
        return kExitRefused;
    case machine::StoreOutcome::NotRead:
    case machine::StoreOutcome::Refused:
        break;
    }
    io.err << machine::StoreFailureText(outcome) << "\n";
    return kExitFailed;
}

int RunSet(const QStringList& args, const TuningCommandIo& io, const LinkProvider& connect) {
    std::optional<int> axis;
    std::vector<std::pair<std::string, QString>> values;
    bool store = false;
    bool yes = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--store") || args[i] == QLatin1String("--yes")) {
            (args[i] == QLatin1String("--store") ? store : yes) = true;
            continue;
        }
        // A trailing --axis without a letter does not enter this branch. It falls through to the
        // NAME=VALUE parsing, has no '=' and is reported as an unexpected argument.
        if (args[i] == QLatin1String("--axis") && i + 1 < args.size()) {
            if (axis) {
                io.err << "--axis is given twice; set one axis at a time\n" << kTuningUsage;
                return kExitUsage;
            }
            axis = TuningAxisNamed(args[++i]);
            if (!axis) {
                io.err << "unknown axis " << args[i] << "\n" << kTuningUsage;
                return kExitUsage;
            }
            continue;
        }
        const qsizetype eq = args[i].indexOf(QLatin1Char('='));
        const std::string name = args[i].left(eq).toStdString();
        // Splits at the first '=': "fVelKp=1.5" gives eq 6, the name fVelKp and the text "1.5". eq
        // is -1 without an '=' and 0 with an empty name, and both are refused. An empty value, as
        // in "fVelKp=", passes here and is refused by SetField.
        if (eq <= 0 ||
            std::find(kEditedFields.begin(), kEditedFields.end(), name) == kEditedFields.end()) {
            io.err << "unexpected argument: " << args[i] << "\n" << kTuningUsage;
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
    // --yes only answers the question asked when storing, so without --store it is treated as a
    // usage error.
    if (!axis || values.empty() || (yes && !store)) {
        io.err << kTuningUsage;
        return kExitUsage;
    }
    // The values are checked before anything reaches the controller.
    config::AxisTuningParams tuningCheck;
    // Scratch blocks: SetField needs a record to write to, and what lands in these two is never
    // sent.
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
    config::ParameterStore parameters;
    if (!parameters.ReadAllParameters(*link)) {
        io.err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    const auto a = static_cast<std::size_t>(*axis);
    // The sets cover all axes and are written whole, so the edits start from what the controller
    // reported; starting from default blocks would overwrite the other axes and the fields not
    // named.
    config::AxisTuningSet tuning = parameters.read.tuning;
    config::AxisDefineSet define = parameters.read.define;
    bool defineEdited = false;
    for (const auto& [name, text] : values) {
        if (name == "uiSyncErrWindow") {
            // The result can be ignored: SetField judges by field and text alone, and this same
            // text already passed on the scratch block.
            SetField(*FieldNamed<config::AxisDefineParams>(name), define[a], text);
            defineEdited = true;
        } else {
            SetField(*FieldNamed<config::AxisTuningParams>(name), tuning[a], text);
        }
    }
    // The tuning set is written even when uiSyncErrWindow is the only edit. The define set follows
    // only if that field was given and the first write succeeded.
    bool written = config::WriteTuningSet(*link, tuning);
    if (written && defineEdited) {
        written = config::WriteDefineSet(*link, define);
    }
    // Reading back goes ahead after a failed write too, so the user sees what the controller holds
    // now before the failure is reported.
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
    // Compares the chosen axis's whole blocks, not just the named fields. The define block counts
    // only when it was edited, since otherwise it was not written. A mismatch returns before
    // Store, so differing values are not stored by this command.
    if (!(heldTuning[a] == tuning[a]) || (defineEdited && !(heldDefine[a] == define[a]))) {
        io.err << "the controller holds other values than were written\n";
        return kExitFailed;
    }
    if (store) {
        return Store(*link, parameters, yes, io);
    }
    // Sent to io.err although the command succeeded, which keeps io.out to the printed values.
    io.err << "Not stored in the controller: it runs on these values until it restarts. Add "
              "--store to store them (or File > Save Configuration in the desktop tool).\n";
    return kExitOk;
}

} // namespace

int RunTuningCommand(const QStringList& args, const TuningCommandIo& io,
                     const LinkProvider& connect) {
    // value(0) gives an empty string for an empty list, so a bare "tuning" matches no subcommand
    // and ends at the usage text.
    const QString sub = args.value(0);
    if (sub == QLatin1String("set")) {
        return RunSet(args.mid(1), io, connect);
    }
    if (sub == QLatin1String("capture")) {
        return RunTuningCapture(args.mid(1), io, connect);
    }
    if (sub == QLatin1String("autotune")) {
        return RunAutoTune(args.mid(1), io, connect);
    }
    io.err << kTuningUsage;
    return kExitUsage;
}

} // namespace velmora::cli
