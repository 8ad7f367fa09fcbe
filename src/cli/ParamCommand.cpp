/*
 * Turns a flat list of field names into typed reads and writes on the parameter blocks. Params()
 * gathers one list from the blocks' own field tables, and WithField leads from an entry and an
 * axis back to the field and its record, so printing and setting share one route. RunParamCommand
 * checks the words first, trying new values on a scratch ParameterSet, and opens the link only
 * when they pass. Set then reads the controller's blocks, changes the named fields, writes the
 * blocks touched and reads them back to compare. Results go to out, errors and notes to err.
 */
#include "cli/ParamCommand.h"

#include "cli/ExitCodes.h"
#include "cli/TuningCommands.h"
#include "config/FieldText.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "machine/tuning/TuningFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace velmora::cli {
namespace {

const QString kParamUsage =
    QStringLiteral("Usage: velmora-cli param list [--json]\n"
                   "       velmora-cli param get [--axis X|Y|Z] [--json] NAME...\n"
                   "       velmora-cli param set [--axis X|Y|Z] "
                   "NAME=VALUE...\n");

// The index is the axis number that also picks the record in set.define and set.tuning, so the
// order must stay X, Y, Z.
constexpr std::array<const char*, 3> kAxes{"X", "Y", "Z"};

// Decides which record WithField opens and which block Set writes.
enum class Block : std::uint8_t { Define, Tuning, Accessory };

// Holds no accessor: WithField finds the field again by its name. ParamNamed takes the first match
// over all blocks, so a name has to be unique across them.
struct Param {
    std::string_view name;
    Block block;
    bool perAxis; // one value per axis; otherwise one for the whole machine
    std::string_view unit;
    config::FieldType type;
};

QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Every field with a number, define block first, then tuning, then accessory (whose per-axis
// fields are listed once, by their X entry).
const std::vector<Param>& Params() {
    // Built on the first call and not changed after. Callers keep pointers to the elements and
    // compare them to find duplicates, so adding entries later would break both.
    static const std::vector<Param> params = [] {
        std::vector<Param> all;
        const auto add = [&all](const auto& fields, Block block) {
            for (const auto& f : fields) {
                // A negative axis marks an entry not tied to one axis and 0 marks the X entry.
                // Those of axes 1 and 2 are dropped here, since FieldOf reaches them later by the
                // same name.
                if (f.Type() != config::FieldType::Text16 && f.axis <= 0) {
                    // Define and tuning records exist once per axis, so their fields are always
                    // per axis. An accessory field is so only when its entry carries an axis: axis
                    // 0 gives true, a negative one false.
                    all.push_back({f.name, block, block != Block::Accessory || f.axis == 0, f.unit,
                                   f.Type()});
                }
            }
        };
        add(config::AxisDefineParams::Fields(), Block::Define);
        add(config::AxisTuningParams::Fields(), Block::Tuning);
        add(config::AccessoryParams::Fields(), Block::Accessory);
        return all;
    }();
    return params;
}

// The match is exact, including case. Null means that no listed field has the name.
const Param* ParamNamed(const QString& name) {
    for (const Param& p : Params()) {
        if (Text(p.name) == name) {
            return &p;
        }
    }
    return nullptr;
}

QString TypeName(config::FieldType type) {
    switch (type) {
    case config::FieldType::U32:
        return QStringLiteral("u32");
    case config::FieldType::F32:
        return QStringLiteral("f32");
    case config::FieldType::Flag:
        return QStringLiteral("flag");
    case config::FieldType::U16:
        return QStringLiteral("u16");
    case config::FieldType::Text16:
        break;
    }
    return QStringLiteral("text");
}

// An entry with a negative axis answers for whichever axis is asked. Otherwise name and axis must
// both match: asked for axis 2, the loop passes the entries of the same name for axes 0 and 1.
template <class R> const config::FieldInfo<R>& FieldOf(std::string_view name, int axis) {
    for (const config::FieldInfo<R>& f : R::Fields()) {
        if (f.name == name && (f.axis < 0 || f.axis == axis)) {
            return f;
        }
    }
    return R::Fields().front(); // not reached: every Param comes from these tables
}

// Calls act(field, record) with the field of p on axis and the record in set that holds it.
template <class Act> auto WithField(config::ParameterSet& set, const Param& p, int axis, Act act) {
    // For a define or tuning field, axis indexes the record unchecked and must be 0 to 2. For an
    // accessory field it only helps to pick the table entry.
    const auto a = static_cast<std::size_t>(axis);
    // The return type is deduced, so act has to return the same type for all three record types.
    switch (p.block) {
    case Block::Define:
        return act(FieldOf<config::AxisDefineParams>(p.name, axis), set.define[a]);
    case Block::Tuning:
        return act(FieldOf<config::AxisTuningParams>(p.name, axis), set.tuning[a]);
    case Block::Accessory:
        break;
    }
    return act(FieldOf<config::AccessoryParams>(p.name, axis), set.accessory);
}

// Only reads the set; the reference is not const because WithField serves SetValue too.
QString ValueText(config::ParameterSet& set, const Param& p, int axis) {
    return WithField(set, p, axis, [](const auto& field, const auto& record) {
        return config::FieldText(field, record);
    });
}

// A number of the value's type, whole text: floats finite and within float's range, unsigned
// fields non-negative integers within their width, flags 0 or 1.
template <class V> std::optional<V> ParseValue(const QString& text) {
    bool ok = false;
    if constexpr (std::is_same_v<V, float>) {
        const double value = text.toDouble(&ok);
        // The range is checked while the value is still a double, because converting one beyond
        // float's range is undefined. "1e39" is a finite double but above float's maximum of about
        // 3.4e38, so it is refused.
        if (!ok || !std::isfinite(value) ||
            std::fabs(value) > double{std::numeric_limits<float>::max()}) {
            return std::nullopt;
        }
        return static_cast<float>(value);
    } else if constexpr (std::is_unsigned_v<V>) {
        // toULongLong skips blanks around the digits. Padded text such as " 5" is therefore not
        // converted at all, which leaves ok false and gets it refused.
        const qulonglong value = text.trimmed() == text ? text.toULongLong(&ok) : 0;
        // An 8-bit value is a flag here, so "2" is refused although it would fit. For a 16-bit
        // field 65535 passes and 65536 does not.
        const qulonglong most = std::is_same_v<V, std::uint8_t> ? 1 : std::numeric_limits<V>::max();
        if (!ok || value > most || text.startsWith(QLatin1Char('+'))) {
            return std::nullopt;
        }
        return static_cast<V>(value);
    } else {
        return std::nullopt; // names are not set here
    }
}

// Sets the field from text; the reason when the value is refused.
std::optional<QString> SetValue(config::ParameterSet& set, const Param& p, int axis,
                                const QString& text) {
    const QString name = Text(p.name);
    return WithField(set, p, axis, [&](const auto& field, auto& record) -> std::optional<QString> {
        // field.access is a variant of accessors. The one it holds returns a reference into
        // record, and the type behind that reference chooses the parser and its limits.
        return std::visit(
            [&](auto access) -> std::optional<QString> {
                auto& value = access(record);
                using V = std::remove_cvref_t<decltype(value)>;
                const std::optional<V> parsed = ParseValue<V>(text);
                if (!parsed) {
                    return QStringLiteral("%1: %2 is not a %3 value")
                        .arg(name, text, TypeName(p.type));
                }
                if constexpr (std::is_arithmetic_v<V>) {
                    // Accessory values get the type check alone. So do define and tuning fields
                    // whose name FieldOfBlockName does not know; for the others LoopValueRefusal
                    // can still refuse a number that parsed well.
                    if (p.block != Block::Accessory) {
                        if (const auto shown = machine::FieldOfBlockName(p.name)) {
                            if (auto refused = machine::LoopValueRefusal(
                                    *shown, static_cast<double>(*parsed), name)) {
                                return refused;
                            }
                        }
                    }
                }
                // Reached only after the checks, so a refused value leaves the set as it was.
                value = *parsed;
                return std::nullopt;
            },
            field.access);
    });
}

// All or nothing: the first failed read ends it, so callers never print or compare a half-filled
// set.
std::optional<config::ParameterSet> ReadBlocks(link::LinkContext& link) {
    config::ParameterSet set;
    if (!config::ReadDefineSet(link, set.define) || !config::ReadTuningSet(link, set.tuning) ||
        !config::ReadAccessory(link, set.accessory)) {
        return std::nullopt;
    }
    return set;
}

// "--axis X" anywhere among args, taken out; false (with the reason) for a bad or second one.
bool TakeAxis(QStringList& args, std::optional<int>& axis, QString& why) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--axis")) {
            continue;
        }
        // value() gives an empty string when --axis is the last word, where an index would run
        // past the end. An unknown name is reported before a repeated --axis.
        const std::optional<int> named = TuningAxisNamed(args.value(i + 1));
        if (!named || axis) {
            why = named ? QStringLiteral("--axis is given twice")
                        : QStringLiteral("unknown axis %1").arg(args.value(i + 1));
            return false;
        }
        axis = named;
        args.remove(i, 2);
        // The words behind the pair have moved down to i, so the step is taken back. With "--axis
        // Y NAME", i goes to -1 and the loop looks at NAME as index 0 next.
        --i;
    }
    return true;
}

// On failure prints the reason, sets code and returns null; on success code keeps its value. The
// link is not deleted here or by the callers.
link::LinkContext* Connect(const LinkProvider& connect, QTextStream& err, int& code) {
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        err << "velmora-cli: " << error << "\n";
        code = ExitCodeForConnectFailure(error);
    }
    return link;
}

int List(link::LinkContext& link, bool json, QTextStream& out, QTextStream& err) {
    std::optional<config::ParameterSet> set = ReadBlocks(link);
    if (!set) {
        err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    if (json) {
        QJsonArray params;
        for (const Param& p : Params()) {
            QJsonArray values;
            // A field of the machine gives an array with one value, read with axis 0. The values
            // are the same texts the table shows, so in the JSON they are strings, not numbers.
            for (int axis = 0; axis < (p.perAxis ? 3 : 1); ++axis) {
                values.append(ValueText(*set, p, axis));
            }
            params.append(QJsonObject{{QStringLiteral("name"), Text(p.name)},
                                      {QStringLiteral("unit"), Text(p.unit)},
                                      {QStringLiteral("type"), TypeName(p.type)},
                                      {QStringLiteral("perAxis"), p.perAxis},
                                      {QStringLiteral("values"), values}});
        }
        out << QJsonDocument(QJsonObject{{QStringLiteral("parameters"), params}})
                   .toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    // A negative width pads on the right. A longer cell is not cut but pushes the rest of its line
    // along.
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("NAME"), -34)
               .arg(QStringLiteral("UNIT"), -10)
               .arg(QStringLiteral("TYPE"), -5)
               .arg(QStringLiteral("X / Y / Z (or MACHINE)"));
    for (const Param& p : Params()) {
        QStringList values;
        for (int axis = 0; axis < (p.perAxis ? 3 : 1); ++axis) {
            values << ValueText(*set, p, axis);
        }
        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(Text(p.name), -34)
                   .arg(Text(p.unit), -10)
                   .arg(TypeName(p.type), -5)
                   .arg(values.join(QStringLiteral(" / ")));
    }
    return kExitOk;
}

// The names' lines: NAME=VALUE on the axis given (or of the machine), X.NAME=VALUE otherwise.
void PrintValues(config::ParameterSet& set, const std::vector<const Param*>& params,
                 std::optional<int> axis, QTextStream& out) {
    for (const Param* p : params) {
        // A field of the machine prints one line even when --axis is given; FieldOf finds the same
        // entry for whichever axis is passed.
        if (!p->perAxis || axis) {
            out << Text(p->name) << "=" << ValueText(set, *p, axis.value_or(0)) << "\n";
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            out << kAxes[static_cast<std::size_t>(a)] << "." << Text(p->name) << "="
                << ValueText(set, *p, a) << "\n";
        }
    }
}

// The same values as PrintValues, one object each: its name, its axis (null for a field of the
// machine) and its value as text.
void PrintValuesJson(config::ParameterSet& set, const std::vector<const Param*>& params,
                     std::optional<int> axis, QTextStream& out) {
    QJsonArray values;
    const auto add = [&](const Param& p, std::optional<int> a) {
        values.append(
            QJsonObject{{QStringLiteral("name"), Text(p.name)},
                        {QStringLiteral("axis"),
                         a ? QJsonValue(QString::fromLatin1(kAxes[static_cast<std::size_t>(*a)]))
                           : QJsonValue(QJsonValue::Null)},
                        {QStringLiteral("value"), ValueText(set, p, a.value_or(0))}});
    };
    for (const Param* p : params) {
        // Tested before axis, so a field of the machine reports null even when --axis was given.
        if (!p->perAxis) {
            add(*p, std::nullopt);
        } else if (axis) {
            add(*p, axis);
        } else {
            for (int a = 0; a < 3; ++a) {
                add(*p, a);
            }
        }
    }
    out << QJsonDocument(QJsonObject{{QStringLiteral("parameters"), values}})
               .toJson(QJsonDocument::Indented);
}

// values: each parameter with its text, already checked (SetValue took it once).
int Set(link::LinkContext& link, std::optional<int> axis,
        const std::vector<std::pair<const Param*, QString>>& values, QTextStream& out,
        QTextStream& err) {
    config::ParameterStore store;
    if (!store.ReadAllParameters(link)) {
        err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    // Blocks are written whole, so the change starts from what the controller holds. Starting from
    // a fresh set would overwrite the fields nobody named.
    config::ParameterSet next = store.read;
    bool define = false;
    bool tuning = false;
    bool accessory = false;
    std::vector<const Param*> params;
    // Besides setting the value, each turn marks its block: the conditional yields one of the
    // three flags itself, not a copy, so the assignment lands in it. One tuning and one accessory
    // field leave define false, and that block is not sent.
    for (const auto& [p, text] : values) {
        SetValue(next, *p, axis.value_or(0), text);
        (p->block == Block::Define   ? define
         : p->block == Block::Tuning ? tuning
                                     : accessory) = true;
        params.push_back(p);
    }
    // An untouched block counts as written. The first failure stops the chain, so when the tuning
    // write fails, define and accessory are not sent.
    bool written = !tuning || config::WriteTuningSet(link, next.tuning);
    written = written && (!define || config::WriteDefineSet(link, next.define));
    written = written && (!accessory || config::WriteAccessory(link, next.accessory));
    // Read back even after a failed write, so that the printed lines show what the controller
    // holds now and not what was asked for.
    std::optional<config::ParameterSet> held = ReadBlocks(link);
    if (!held) {
        err << "the parameters could not be read back from the controller\n";
        return kExitFailed;
    }
    PrintValues(*held, params, axis, out);
    if (!written) {
        err << "the controller did not take the parameters\n";
        return kExitFailed;
    }
    // Compares whole blocks exactly, so a difference in a field that was not named also ends in
    // failure.
    if (!(held->define == next.define) || !(held->tuning == next.tuning) ||
        !(held->accessory == next.accessory)) {
        err << "the controller holds other values than were written\n";
        return kExitFailed;
    }
    // Goes to err so that out carries nothing but the value lines.
    err << "Not stored in the controller: it runs on these values until it restarts (File > "
           "Save Configuration in the desktop tool, or tuning set --store, stores them).\n";
    return kExitOk;
}

} // namespace

int RunParamCommand(const QStringList& argsIn, QTextStream& out, QTextStream& err,
                    const LinkProvider& connect) {
    // Without words this is an empty string, which matches no subcommand and ends in the usage
    // text.
    const QString sub = argsIn.value(0);
    QStringList args = argsIn.mid(1);
    std::optional<int> axis;
    QString why;
    if (!TakeAxis(args, axis, why)) {
        err << why << "\n" << kParamUsage;
        return kExitUsage;
    }
    int code = kExitOk;
    // True only when --json is the single word left after --axis was taken out.
    const bool json = args == QStringList{QStringLiteral("--json")};
    // list shows all axes, so with --axis it falls through to the usage error below.
    if (sub == QLatin1String("list") && (args.isEmpty() || json) && !axis) {
        link::LinkContext* link = Connect(connect, err, code);
        return link == nullptr ? code : List(*link, json, out, err);
    }
    if ((sub != QLatin1String("get") && sub != QLatin1String("set")) || args.isEmpty()) {
        err << kParamUsage;
        return kExitUsage;
    }
    const bool set = sub == QLatin1String("set");
    // get takes --json anywhere among the names. For set it stays in args, where it has no '=' and
    // is reported as an unknown parameter.
    const qsizetype jsonFlags = set ? 0 : args.removeAll(QStringLiteral("--json"));
    const bool getJson = jsonFlags == 1;
    // Asked again because removing --json may have taken the last word, as in "get --json".
    if (args.isEmpty() || jsonFlags > 1) {
        err << kParamUsage;
        return kExitUsage;
    }
    std::vector<const Param*> params;
    std::vector<std::pair<const Param*, QString>> values;
    config::ParameterSet check; // takes the values once, before anything is sent
    for (const QString& arg : args) {
        // set splits at the first '=', so later ones belong to the value. A missing '=' gives -1
        // and a leading one 0, and both fail the test below. get looks up the whole word.
        const qsizetype eq = set ? arg.indexOf(QLatin1Char('=')) : arg.size();
        const Param* p = eq > 0 ? ParamNamed(arg.left(eq)) : nullptr;
        if (p == nullptr) {
            err << "unknown parameter: " << arg << " (velmora-cli param list names them)\n";
            return kExitUsage;
        }
        // Comparing pointers is enough, since ParamNamed returns elements of the one list in
        // Params().
        if (std::find(params.begin(), params.end(), p) != params.end()) {
            err << Text(p->name) << " is given twice; give each parameter once\n";
            return kExitUsage;
        }
        // get without an axis prints all three, but one value is not spread over the axes by set.
        if (set && p->perAxis && !axis) {
            err << Text(p->name) << " is a field of each axis: give --axis\n";
            return kExitUsage;
        }
        if (set) {
            // check holds defaults, not the controller's values. That suffices because SetValue
            // judges the new value alone, without looking at other fields.
            if (const auto refused = SetValue(check, *p, axis.value_or(0), arg.mid(eq + 1))) {
                err << *refused << "\n";
                return kExitUsage;
            }
            values.emplace_back(p, arg.mid(eq + 1));
        }
        params.push_back(p);
    }
    // Opened only now, so a mistyped name or a refused value is reported without a controller
    // attached.
    link::LinkContext* link = Connect(connect, err, code);
    if (link == nullptr) {
        return code;
    }
    if (set) {
        return Set(*link, axis, values, out, err);
    }
    std::optional<config::ParameterSet> held = ReadBlocks(*link);
    if (!held) {
        err << "the parameters could not be read from the controller\n";
        return kExitFailed;
    }
    if (getJson) {
        PrintValuesJson(*held, params, axis, out);
    } else {
        PrintValues(*held, params, axis, out);
    }
    return kExitOk;
}

} // namespace velmora::cli
