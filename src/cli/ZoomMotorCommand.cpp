/*
 * Parses and checks the whole command line first, then connects and runs one subcommand against
 * the controller. ZoomLens ties the pieces together: the controller model's signals feed the
 * presenter, Until keeps asking for statuses so that those signals keep coming, and Failure turns
 * the way a wait ended into an exit code. Usage errors and a missing --yes return before connect
 * is called, so they send nothing to the controller. Stop and find-range run as soon as the link
 * is up, while the other subcommands first wait in Answer for the lens's parameters.
 */
#include "cli/ZoomMotorCommand.h"

#include "cli/ExitCodes.h"
#include "cli/MotionSession.h"
#include "link/records/ZoomParamFields.h"
#include "machine/testing/NumberFields.h"
#include "machine/zoom/ZoomSettingsForm.h"
#include "machine/zoom/ZoomTuningPresenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace velmora::cli {
namespace {

using Z = records::ZoomParams;
using machine::ZoomTuningPresenter;

// Lists log and show as well, although RunZoomMotorCommand refuses both words.
const QString kUsage =
    QStringLiteral("Usage: velmora-cli zoom move --position RAD --velocity RADS [--wait] --yes\n"
                   "       velmora-cli zoom stop\n"
                   "       velmora-cli zoom find-range [--yes]\n"
                   "       velmora-cli zoom params get [--json]\n"
                   "       velmora-cli zoom params set NAME=VALUE...\n"
                   "       velmora-cli zoom params load|save\n"
                   "       velmora-cli zoom log [--seconds N] -o FILE\n"
                   "       velmora-cli zoom show FILE [--format tsv|csv]\n");

// Finding the range may take the lens this many status reads (a minute).
constexpr int kFindRangeReads = 6000;

// The name is built from the grid's title table, so renaming a title there also renames the word
// accepted by params set and the JSON key.
QString ParamName(std::size_t index) {
    const std::string_view title = records::kZoomParamFields[index].title;
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()))
        .remove(QLatin1Char(' '));
}

// Compares without regard to case, so zoommotorratedvoltage finds ZoomMotorRatedVoltage; the first
// match wins, and an unknown name gives nullopt.
std::optional<std::size_t> ParamNamed(const QString& name) {
    for (std::size_t index = 0; index < Z::kCount; ++index) {
        if (ParamName(index).compare(name, Qt::CaseInsensitive) == 0) {
            return index;
        }
    }
    return std::nullopt;
}

QString ParamValue(float value) {
    return QString::number(static_cast<double>(value), 'f', 6);
}

// The text form keeps the order of the parameter table, while QJsonObject sorts its keys by name,
// so the two outputs list the parameters in different orders.
void Print(const Z& params, bool json, QTextStream& out) {
    if (json) {
        QJsonObject object;
        for (std::size_t index = 0; index < Z::kCount; ++index) {
            // Widening the float shows its exact value: 0.1 held as a float appears in the JSON as
            // 0.10000000149011612.
            object.insert(ParamName(index), static_cast<double>(params.values[index]));
        }
        out << QJsonDocument(object).toJson(QJsonDocument::Indented);
        return;
    }
    for (std::size_t index = 0; index < Z::kCount; ++index) {
        out << ParamName(index) << "=" << ParamValue(params.values[index]) << "\n";
    }
}

// The dialog's rules fed as the dialog is fed: every status and every parameter reply the
// controller model decodes goes to the presenter.
class ZoomLens {
public:
    // Done means only that the condition held, Lost that an exchange failed, TimedOut that the
    // reads ran out, and Stopped that the user asked to end.
    enum class Waited : std::uint8_t { Done, Lost, TimedOut, Stopped };

    // Both connections use context_ as receiver and capture this, so the object must stay where it
    // was built. The callable given to the presenter returns true at once, so nobody is asked
    // anything here; RunZoomMotorCommand checks --yes before a lens exists.
    explicit ZoomLens(ModelLink& ml) : ml_(ml), presenter_(ml.Port(), [] { return true; }) {
        QObject::connect(&ml.Model(), &machine::ControllerModel::StatusReceived, &context_,
                         [this](const link::MachineStatus& status) {
                             // State and count are updated before the presenter sees the status,
                             // so they already match it while the presenter reacts.
                             state_ = status.zoomState;
                             ++statuses_;
                             presenter_.OnStatus(status);
                         });
        QObject::connect(&ml.Model(), &machine::ControllerModel::ZoomParamsReceived, &context_,
                         [this](const Z& params) {
                             // Tells ReadBack that a reply really came.
                             paramsRead_ = true;
                             presenter_.OnZoomParams(params);
                         });
    }

    ZoomTuningPresenter& Presenter() { return presenter_; }
    // The zoom state of the last status: 0 range not known, 1 ready, 2 moving.
    std::uint8_t State() const { return state_; }
    // The statuses read so far.
    long long Statuses() const { return statuses_; }

    // Reads statuses, kWaitPeriodMs apart, until done() or reads ran out.
    Waited Until(const std::function<bool()>& done, int reads, const ZoomMotorIo& io) {
        // Checks done() before each read and once more after the last. With reads = 3 there are at
        // most three status requests, two waits and four checks; a condition that already holds
        // costs no request at all.
        for (int read = 0; read < reads; ++read) {
            if (done()) {
                return Waited::Done;
            }
            // The first status is asked for without a delay.
            if (read > 0) {
                io.wait(kWaitPeriodMs);
            }
            // Asked after the wait and before the next request, so Ctrl+C takes effect within
            // about one wait period; a condition already met still counts as Done.
            if (io.stopRequested && io.stopRequested()) {
                return Waited::Stopped;
            }
            if (!ml_.Exchange([](machine::CommandPort& port) { return port.RequestStatus(); })) {
                return Waited::Lost;
            }
        }
        // Without this check, a condition met by the very last status would be reported as a
        // timeout.
        return done() ? Waited::Done : Waited::TimedOut;
    }

    // Waits for the lens's parameters as the dialog does; the exit code when they do not come.
    std::optional<int> Answer(const ZoomMotorIo& io) {
        // Only statuses are requested during this wait; the phase changes through what the
        // presenter does with the signals it is fed.
        const auto here = [this] {
            return presenter_.CurrentPhase() == ZoomTuningPresenter::Phase::ParamsHere;
        };
        return Failure(Until(here, kLensAnswerReads, io), io);
    }

    // Reads the parameters again; false when the controller did not hand them back.
    bool ReadBack() {
        // Cleared first, so that an earlier reply cannot pass for the new one. The exchange can
        // succeed without a parameter reply, which is why both results are needed.
        paramsRead_ = false;
        return ml_.Exchange([](machine::CommandPort& port) { return port.RequestZoomParams(); }) &&
               paramsRead_;
    }

    // Gives nullopt when the wait succeeded; otherwise the message is already written and the
    // caller just returns the code.
    std::optional<int> Failure(Waited waited, const ZoomMotorIo& io) {
        switch (waited) {
        case Waited::Done:
            return std::nullopt;
        case Waited::Lost:
            io.err << "the link to the controller was lost\n";
            return kExitFailed;
        case Waited::Stopped:
            // Any interrupted wait sends a stop, even one that ended before this command had moved
            // anything.
            io.err << (presenter_.Stop() ? "stopped (Ctrl+C or SIGTERM): the zoom lens was stopped"
                                         : "stopped (Ctrl+C or SIGTERM), but the controller did "
                                           "not take the zoom stop")
                   << "\n";
            return kExitFailed;
        case Waited::TimedOut:
            break;
        }
        // A timeout has two meanings: with state 0 the lens has no range and the command fails,
        // with any other state the parameters did not come and the no-controller code is returned.
        if (state_ == 0) {
            io.err << "the zoom lens is not ready: its range is not known (zoom find-range "
                      "finds it)\n";
            return kExitFailed;
        }
        io.err << "no zoom lens answered: the controller did not hand back its parameters\n";
        return kExitNoController;
    }

private:
    ModelLink& ml_;
    ZoomTuningPresenter presenter_;
    // Declared after presenter_ and so destroyed before it: the slots are disconnected while the
    // presenter they call still exists.
    QObject context_; // the connections end with the lens
    std::uint8_t state_ = 0;
    long long statuses_ = 0;
    bool paramsRead_ = false;
};

// An empty position or velocity means that the option has not been given yet.
struct MoveRequest {
    QString position;
    QString velocity;
    bool wait = false;
    bool yes = false;
};

// Options may come in any order but each only once; a repeat, an unknown word or a missing value
// gives nullopt. A missing --yes is not an error here, so that the caller can print its own
// message.
std::optional<MoveRequest> ParseMove(const QStringList& args) {
    MoveRequest m;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (option == QLatin1String("--wait") || option == QLatin1String("--yes")) {
            bool& flag = option == QLatin1String("--wait") ? m.wait : m.yes;
            if (flag) {
                return std::nullopt;
            }
            flag = true;
            continue;
        }
        const bool position = option == QLatin1String("--position");
        // The word after --position or --velocity is taken as its value whatever it looks like, so
        // -5 works as a position, while --wait in that place fails the number check.
        if ((!position && option != QLatin1String("--velocity")) || i + 1 >= args.size()) {
            return std::nullopt;
        }
        QString& value = position ? m.position : m.velocity;
        // The presenter takes any text with a leading number; the command line takes numbers.
        if (!value.isEmpty() || !machine::ParseFieldDouble(args[i + 1])) {
            return std::nullopt;
        }
        // Steps over the value, which the loop would otherwise read as an option.
        value = args[++i].trimmed();
    }
    if (m.position.isEmpty() || m.velocity.isEmpty()) {
        return std::nullopt;
    }
    return m;
}

// Runs after Answer, so this wait for the live screen has its own kLensAnswerReads on top of those
// already used.
int Move(ZoomLens& lens, const MoveRequest& m, const ZoomMotorIo& io) {
    ZoomTuningPresenter& p = lens.Presenter();
    // The test moves are taken once the dialog would have gone live.
    if (const std::optional<int> failed =
            lens.Failure(lens.Until([&p] { return p.Screen().live; }, kLensAnswerReads, io), io)) {
        return *failed;
    }
    p.PositionTextEdited(m.position);
    p.VelocityTextEdited(m.velocity);
    if (!p.Start()) {
        io.err << p.Screen().message << "\n";
        return kExitFailed;
    }
    // Prints the presenter's command values and not the typed text, because the presenter may
    // clamp them.
    io.out << "Zoom move sent: to " << p.Screen().positionCommand << " rad at "
           << p.Screen().velocityCommand << " rad/s.\n";
    if (!m.wait) {
        return kExitOk;
    }
    // The wait can take seconds, and a buffered line would not show until it was over.
    io.out.flush();
    // The longest move: the whole span at the slowest speed, with the answer's time as margin.
    const Z& params = p.Params();
    // The absolute value keeps the read count from going negative, whichever limit is larger.
    const double span = std::fabs(
        static_cast<double>(params.values[Z::SoftPosLimit] - params.values[Z::SoftNegLimit]));
    // With a span of 60 rad, a slowest speed of 30 rad/s and 10 ms between reads, the move takes
    // 2000 ms or 200 reads, and the margin of 500 makes 700.
    const int reads =
        static_cast<int>(span / ZoomTuningPresenter::kMinVelocity * 1000.0 / kWaitPeriodMs) +
        kLensAnswerReads;
    // The move has ended once a status read after it was sent no longer reports it running.
    const long long sent = lens.Statuses();
    // Until tests the condition before its first read, when state_ still dates from before the
    // move; the count makes it wait for a newer status. If 12 were read at sending, the wait ends
    // at the 13th or later.
    const ZoomLens::Waited waited = lens.Until(
        [&lens, sent] { return lens.Statuses() > sent && lens.State() != 2; }, reads, io);
    // Handled before Failure, whose timeout messages speak of a lens that never answered and not
    // of a move that ran too long.
    if (waited == ZoomLens::Waited::TimedOut) {
        p.Stop();
        io.err << "the zoom move did not end in time: the lens was stopped\n";
        return kExitFailed;
    }
    if (const std::optional<int> failed = lens.Failure(waited, io)) {
        return *failed;
    }
    // The wait ends on any state but 2, so a lens that lost its range also arrives here as Done.
    if (lens.State() == 0) {
        io.err << "the zoom move ended without the lens's range: it is not ready\n";
        return kExitFailed;
    }
    io.out << "The zoom lens is at " << p.Screen().position << " rad.\n";
    return kExitOk;
}

// Called without Answer before it, since a lens with an unknown range would only time out there.
int FindRange(ZoomLens& lens, const ZoomMotorIo& io) {
    ZoomTuningPresenter& p = lens.Presenter();
    if (!p.FindRange()) {
        io.err << p.Screen().message << "\n";
        return kExitFailed;
    }
    const auto here = [&p] { return p.CurrentPhase() == ZoomTuningPresenter::Phase::ParamsHere; };
    if (const std::optional<int> failed = lens.Failure(lens.Until(here, kFindRangeReads, io), io)) {
        return *failed;
    }
    // Read after the wait, so that the limits printed are those the presenter holds once the
    // parameters have arrived.
    const Z& params = p.Params();
    io.out << "The zoom lens found its range: " << ParamValue(params.values[Z::MechNegLimit])
           << " to " << ParamValue(params.values[Z::MechPosLimit]) << " rad.\n";
    return kExitOk;
}

// The changes of params set: each name known and writable, each value a number a float holds.
std::optional<std::vector<std::pair<std::size_t, float>>> ParseChanges(const QStringList& args,
                                                                       QTextStream& err) {
    // All or nothing: the first bad word drops the whole list, so no part of it is written. A name
    // given twice stays in the list twice, in the order typed.
    std::vector<std::pair<std::size_t, float>> changes;
    for (const QString& word : args) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // Refuses both a word without an equals sign (position -1) and one with nothing before it
        // (position 0).
        const std::optional<std::size_t> index =
            equals > 0 ? ParamNamed(word.left(equals)) : std::nullopt;
        if (!index) {
            err << "unknown zoom parameter: " << word << "\n";
            return std::nullopt;
        }
        if (records::kZoomParamFields[*index].readOnly) {
            err << ParamName(*index) << " is read-only: the lens finds it with its range\n";
            return std::nullopt;
        }
        const std::optional<double> value = machine::ParseFieldDouble(word.mid(equals + 1));
        // Checked while still a double, because converting a number beyond the float range, such
        // as 1e39, is undefined.
        if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) {
            err << ParamName(*index) << ": enter a number\n";
            return std::nullopt;
        }
        changes.emplace_back(*index, static_cast<float>(*value));
    }
    return changes;
}

// Needs the parameters in the presenter already, because the form starts from them and hands back
// a complete set, not just the changes.
int SetParams(ZoomLens& lens, const std::vector<std::pair<std::size_t, float>>& changes,
              const ZoomMotorIo& io) {
    ZoomTuningPresenter& p = lens.Presenter();
    // Edited as in the settings grid, which hands back the rows edited and every value shown.
    machine::ZoomSettingsForm form(p.Params(), true);
    for (const auto& [index, value] : changes) {
        // Starts from the form's current values each time, so earlier edits are kept and the last
        // of two values for one name wins.
        Z shown = form.Values();
        shown.values[index] = value;
        form.EditEnded(index, shown);
    }
    const Z wanted = form.Values();
    p.SettingsClosed(true, wanted, form.ChangedRows());
    if (!lens.ReadBack()) {
        io.err << "the zoom parameters could not be read back from the controller\n";
        return kExitFailed;
    }
    int code = kExitOk;
    for (const auto& [index, value] : changes) {
        // Compares with the form's final values, so for a name given as 1 and then 2 both entries
        // expect 2. The comparison is exact: a value the controller rounded or limited counts as
        // not written.
        if (p.Params().values[index] != wanted.values[index]) {
            io.err << ParamName(index) << " was not written: the controller holds "
                   << ParamValue(p.Params().values[index]) << "\n";
            // The loop goes on, so every parameter that was not written gets its line, and the
            // values the controller really holds are printed even after a failure.
            code = kExitFailed;
        }
    }
    Print(p.Params(), false, io.out);
    return code;
}

} // namespace

// A new subcommand needs its word here as well as a branch in RunZoomMotorCommand.
bool IsZoomMotorCommand(const QString& subcommand) {
    return subcommand == QLatin1String("move") || subcommand == QLatin1String("stop") ||
           subcommand == QLatin1String("find-range") || subcommand == QLatin1String("params");
}

int RunZoomMotorCommand(const QStringList& args, const ZoomMotorIo& io, const LinkProvider& connect,
                        const ConnectReplySource& connectReply) {
    // value() gives an empty string when the word is missing, so an empty command line ends in the
    // usage text.
    const QString sub = args.value(0);
    const QString action = args.value(1);
    const bool params = sub == QLatin1String("params");
    const bool json = params && action == QLatin1String("get") && args.size() == 3 &&
                      args[2] == QLatin1String("--json");
    // Besides holding the parsed words, these two select the subcommand further down: move is set
    // only for move, changes only for params set.
    std::optional<MoveRequest> move;
    std::optional<std::vector<std::pair<std::size_t, float>>> changes;
    bool valid = false;
    if (sub == QLatin1String("move")) {
        move = ParseMove(args.mid(1));
        valid = move.has_value();
    } else if (sub == QLatin1String("stop")) {
        valid = args.size() == 1;
    } else if (sub == QLatin1String("find-range")) {
        valid = args.size() == 1 || (args.size() == 2 && action == QLatin1String("--yes"));
    } else if (params && action == QLatin1String("set") && args.size() > 2) {
        // ParseChanges writes its own message, and the usage text then follows it. A bare params
        // set does not get here: it falls to the next branch, which refuses it.
        changes = ParseChanges(args.mid(2), io.err);
        valid = changes.has_value();
    } else if (params) {
        valid = (action == QLatin1String("get") && (args.size() == 2 || json)) ||
                ((action == QLatin1String("load") || action == QLatin1String("save")) &&
                 args.size() == 2);
    }
    if (!valid) {
        io.err << kUsage;
        return kExitUsage;
    }
    if (move) {
        const QString what = QStringLiteral("the zoom lens to %1 rad at %2 rad/s")
                                 .arg(move->position, move->velocity);
        if (!move->yes) {
            io.err << "The machine would move " << what << ": add --yes to move it.\n";
            return kExitUsage;
        }
        io.out << "The machine will move: " << what << ".\n";
    }
    if (sub == QLatin1String("find-range")) {
        if (args.size() == 1) {
            io.err << "Find Range drives the zoom lens from end to end. Add --yes to find its "
                      "range.\n";
            return kExitUsage;
        }
        io.out << "The machine will move: Find Range drives the zoom lens from end to end.\n";
    }
    // Shows the announcement before connecting and before anything moves.
    io.out.flush();
    QString error;
    // The link is only borrowed here: this function does not delete it.
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    ModelLink ml(*link, connectReply());
    // Declared after ml, whose reference it keeps, so it is destroyed first.
    ZoomLens lens(ml);
    ZoomTuningPresenter& p = lens.Presenter();
    // Comes before the wait for parameters, so a stop goes out at once even when the lens would
    // not answer.
    if (sub == QLatin1String("stop")) {
        if (!p.Stop()) {
            io.err << p.Screen().message << "\n";
            return kExitFailed;
        }
        io.out << "The zoom lens was stopped.\n";
        return kExitOk;
    }
    if (sub == QLatin1String("find-range")) {
        return FindRange(lens, io);
    }
    if (const std::optional<int> failed = lens.Answer(io)) {
        return *failed;
    }
    if (move) {
        return Move(lens, *move, io);
    }
    if (changes) {
        return SetParams(lens, *changes, io);
    }
    if (action == QLatin1String("get")) {
        Print(p.Params(), json, io.out);
        return kExitOk;
    }
    // Only load and save are left here, as the checks above let no other action through.
    const bool load = action == QLatin1String("load");
    if (!(load ? p.LoadParams() : p.SaveParams())) {
        io.err << p.Screen().message << "\n";
        return kExitFailed;
    }
    if (!load) {
        io.out << "The zoom parameters were saved in the controller.\n";
        return kExitOk;
    }
    // Loading replaces the live values, so without this the print would show those received before
    // the load. Saving leaves them as they are and needs no second read.
    if (!lens.ReadBack()) {
        io.err << "the zoom parameters were loaded, but could not be read back\n";
        return kExitFailed;
    }
    Print(p.Params(), false, io.out);
    return kExitOk;
}

} // namespace velmora::cli
