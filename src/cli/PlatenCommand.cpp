/*
 * Checks the whole command line before it asks for a link, so a mistyped option never reaches the
 * controller. The tuning subcommand is handed on with its remaining words. Show reads the tuning
 * record and the machine status and prints both as text or JSON. A move is one command to the
 * controller, and with --wait the status is then polled until the platen settles, faults or runs
 * out of reads. The same label tables name the status and fault bits in text and JSON.
 */
#include "cli/PlatenCommand.h"

#include "cli/ExitCodes.h"
#include "cli/PlatenTuningCommand.h"
#include "link/Commands.h"
#include "link/MachineStatus.h"
#include "link/records/PlatenParams.h"
#include "machine/platen/PlatenBits.h"
#include "machine/platen/PlatenTuningPresenter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace velmora::cli {
namespace {

const QString kPlatenUsage =
    QStringLiteral("Usage: velmora-cli platen show [--json]\n"
                   "       velmora-cli platen open|close|backoff [--wait] [--limit SECONDS]\n");

constexpr int kDefaultLimitSeconds = 30;
// Bit number in platenStatus, counted from 0 as BitSet takes it; bits 0 and 1 are the end
// positions Wait looks for.
constexpr std::size_t kSettledBit = 2;

std::optional<records::PlatenParams> ReadTuning(link::LinkContext& link) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_PLATEN(link, link::PlatenSelector::Tuning, reply)) {
        return std::nullopt;
    }
    // The record starts at byte 4 of the reply. The decoder gets a view of exactly kSize bytes
    // into the local buffer, so the decoded result is returned, not the view.
    return records::DecodePlatenParams(
        std::span<const std::uint8_t>(reply).subspan<4, records::PlatenParams::kSize>());
}

std::optional<link::MachineStatus> ReadStatus(link::LinkContext& link) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_STATUS(link, reply)) {
        return std::nullopt;
    }
    return link::DecodeMachineStatus(reply);
}

// The index of a label is its bit number: with bits 0 and 2 set the result is the first and third
// labels, joined by a comma. Bits from N upwards have no label and are left out, so a word holding
// only those reads "none".
template <std::size_t N>
QString BitNames(std::uint16_t word, const std::array<const char*, N>& labels) {
    QStringList names;
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (machine::BitSet(word, bit)) {
            names << QLatin1String(labels[bit]);
        }
    }
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

void PrintTuning(const records::PlatenParams& p, QTextStream& out) {
    // Both arrays must keep the order of kPlatenMoveRows and kPlatenMoveUnits, because the loop
    // below pairs value and title by index alone. A field moved here would be printed under
    // another field's name.
    const std::array<std::uint8_t, machine::kPlatenMoveFields> closing = {
        p.closing.nearLimit,       p.closing.liftOff,       p.closing.rapid,
        p.closing.nearLimitBuffer, p.closing.liftOffLength, p.closing.upperLimit};
    const std::array<std::uint8_t, machine::kPlatenMoveFields> opening = {
        p.opening.nearLimit,       p.opening.liftOff,       p.opening.rapid,
        p.opening.nearLimitBuffer, p.opening.liftOffLength, p.opening.upperLimit};
    // A negative width pads on the right and a positive one on the left: titles fill 24 columns
    // from the left, and numbers end at the right edge of 8.
    out << QStringLiteral("%1 %2 %3\n").arg(QString(), -24).arg("Closing", 8).arg("Opening", 8);
    for (std::size_t row = 0; row < machine::kPlatenMoveFields; ++row) {
        const QString title =
            QStringLiteral("%1 (%2)").arg(QLatin1String(machine::kPlatenMoveRows[row]),
                                          QLatin1String(machine::kPlatenMoveUnits[row]));
        out << QStringLiteral("%1 %2 %3\n")
                   .arg(title, -24)
                   .arg(closing[row], 8)
                   .arg(opening[row], 8);
    }
    // The title goes in by arg() too, since its own percent sign would otherwise sit in the
    // format. Followed by "/" it is no place marker, so the next arg() still finds %2.
    out << QStringLiteral("%1 %2\n")
               .arg(QStringLiteral("Acceleration (%/s)"), -24)
               .arg(p.acceleration, 8);
    out << QStringLiteral("%1 %2\n")
               .arg(QStringLiteral("Current Limit (mA)"), -24)
               .arg(p.currentLimit, 8);
    out << "Written: " << QDateTime::fromSecsSinceEpoch(p.writeTime, Qt::UTC).toString(Qt::ISODate)
        << "\n";
}

// Like BitNames, but no set bit gives an empty array instead of the word "none", so a script can
// test its length.
template <std::size_t N>
QJsonArray BitNamesJson(std::uint16_t word, const std::array<const char*, N>& labels) {
    QJsonArray names;
    for (std::size_t bit = 0; bit < N; ++bit) {
        if (machine::BitSet(word, bit)) {
            names.append(QLatin1String(labels[bit]));
        }
    }
    return names;
}

QJsonObject MoveJson(const records::PlatenMoveParams& m) {
    return {{QStringLiteral("nearLimit"), m.nearLimit},
            {QStringLiteral("liftOff"), m.liftOff},
            {QStringLiteral("rapid"), m.rapid},
            {QStringLiteral("nearLimitBuffer"), m.nearLimitBuffer},
            {QStringLiteral("liftOffLength"), m.liftOffLength},
            {QStringLiteral("upperLimit"), m.upperLimit}};
}

// The casts name one integer type for QJsonValue, so the choice of constructor does not depend on
// how the record declares these fields.
QJsonObject ShowJson(const records::PlatenParams& p, const link::MachineStatus& status) {
    return {
        {QStringLiteral("closing"), MoveJson(p.closing)},
        {QStringLiteral("opening"), MoveJson(p.opening)},
        {QStringLiteral("acceleration"), static_cast<qint64>(p.acceleration)},
        {QStringLiteral("currentLimit"), static_cast<qint64>(p.currentLimit)},
        {QStringLiteral("written"),
         QDateTime::fromSecsSinceEpoch(p.writeTime, Qt::UTC).toString(Qt::ISODate)},
        {QStringLiteral("status"), BitNamesJson(status.platenStatus, machine::kPlatenStatusLabels)},
        {QStringLiteral("faults"), BitNamesJson(status.platenFaults, machine::kPlatenFaultLabels)}};
}

int Show(link::LinkContext& link, bool json, const PlatenCommandIo& io) {
    // Both reads are made before either is checked, and output starts only when both succeeded, so
    // a failure never leaves half a report.
    const std::optional<records::PlatenParams> tuning = ReadTuning(link);
    const std::optional<link::MachineStatus> status = ReadStatus(link);
    if (!tuning || !status) {
        io.err << "the platen could not be read (is a platen fitted?)\n";
        return kExitFailed;
    }
    if (json) {
        io.out << QJsonDocument(ShowJson(*tuning, *status)).toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    PrintTuning(*tuning, io.out);
    io.out << "Status: " << BitNames(status->platenStatus, machine::kPlatenStatusLabels) << "\n";
    io.out << "Faults: " << BitNames(status->platenFaults, machine::kPlatenFaultLabels) << "\n";
    return kExitOk;
}

// Until the platen settled where the move goes (Closed or Opened; a back-off ends between),
// a fault shows, or the limit passed.
int Wait(link::LinkContext& link, link::PlatenAction action, int limitSeconds,
         const PlatenCommandIo& io) {
    // The limit is counted in pauses, not by a clock. With 30 seconds and 10 statuses per second,
    // reads is 300; the loop runs from 0 to 300, which makes 301 status reads with 300 pauses
    // between them. The largest accepted limit, 3600, gives 36000 at that rate.
    const int reads = limitSeconds * io.statusesPerSecond;
    for (int i = 0; i <= reads; ++i) {
        if (i > 0 && io.pause) {
            io.pause();
        }
        const std::optional<link::MachineStatus> status = ReadStatus(link);
        if (!status) {
            io.err << "the link to the controller was lost\n";
            return kExitFailed;
        }
        // Faults are tested before the settled bit, so a platen that settled with a fault showing
        // is a failure. This holds for the first status as well.
        if (status->platenFaults != 0) {
            io.err << "the platen faulted: "
                   << BitNames(status->platenFaults, machine::kPlatenFaultLabels) << "\n";
            return kExitFailed;
        }
        // The first status may still show where the platen stood before the move started.
        const bool settled = i > 0 && machine::BitSet(status->platenStatus, kSettledBit);
        // Bit 1 is the end of an opening move and bit 0 that of a closing one. A back-off ignores
        // endBit and needs the settled bit alone. Without this test, a platen that settled at the
        // wrong end would pass for a finished move.
        const std::size_t endBit = action == link::PlatenAction::Open ? 1 : 0;
        if (settled && (action == link::PlatenAction::BackOff ||
                        machine::BitSet(status->platenStatus, endBit))) {
            io.out << "Platen settled: "
                   << BitNames(status->platenStatus, machine::kPlatenStatusLabels) << "\n";
            return kExitOk;
        }
    }
    io.err << "the platen did not settle within " << limitSeconds << " s\n";
    return kExitFailed;
}

} // namespace

int RunPlatenCommand(const QStringList& args, const PlatenCommandIo& io,
                     const LinkProvider& connect) {
    // value(0) gives an empty string for an empty list, which matches no subcommand and ends in
    // the usage text.
    const QString sub = args.value(0);
    if (sub == QLatin1String("tuning")) {
        return RunPlatenTuningCommand(args.mid(1), io.out, io.err, connect);
    }
    std::optional<link::PlatenAction> action;
    if (sub == QLatin1String("open")) {
        action = link::PlatenAction::Open;
    } else if (sub == QLatin1String("close")) {
        action = link::PlatenAction::Close;
    } else if (sub == QLatin1String("backoff")) {
        action = link::PlatenAction::BackOff;
    }
    const bool json =
        sub == QLatin1String("show") && args.size() == 2 && args[1] == QLatin1String("--json");
    // Without an action only a plain show or show --json gets through, so the option loop below
    // has work only for the three moves.
    if (!action && (sub != QLatin1String("show") || (args.size() > 1 && !json))) {
        io.err << kPlatenUsage;
        return kExitUsage;
    }
    bool wait = false;
    int limitSeconds = kDefaultLimitSeconds;
    // A --limit with no word after it falls through to the unknown option message. If --limit is
    // repeated the last value counts, and without --wait it is checked but has no effect.
    for (qsizetype i = json ? 2 : 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--wait")) {
            wait = true;
        } else if (args[i] == QLatin1String("--limit") && i + 1 < args.size()) {
            bool ok = false;
            limitSeconds = args[++i].toInt(&ok);
            if (!ok || limitSeconds <= 0 || limitSeconds > 3600) {
                io.err << "--limit takes whole seconds from 1 to 3600\n" << kPlatenUsage;
                return kExitUsage;
            }
        } else {
            io.err << "unknown option " << args[i] << "\n" << kPlatenUsage;
            return kExitUsage;
        }
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        io.err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    if (!action) {
        return Show(*link, json, io);
    }
    if (!link::CMD_PLATEN_ACTION(*link, *action)) {
        io.err << "the controller refused the move (a platen fault, or no platen fitted)\n";
        return kExitFailed;
    }
    // Success here means only that the controller took the command; the platen may still be moving
    // or may fault later.
    if (!wait) {
        io.out << "Platen move sent.\n";
        return kExitOk;
    }
    return Wait(*link, *action, limitSeconds, io);
}

} // namespace velmora::cli
