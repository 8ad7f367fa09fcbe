/*
 * Reads a recorded session from a file and prints it as a timeline or as figures, or writes its
 * decoded replies to a CSV file, with no controller involved. RunCaptureCommand checks the verb,
 * loads the recording and hands it to Show, Stats or Export. Export chooses a record kind, then
 * Csv walks the exchanges, keeps the matching accepted replies and has a row function decode each
 * one. Bad arguments and a recording that cannot be read both give kExitUsage, while a CSV that
 * cannot be written gives kExitFailed.
 */
#include "cli/CaptureCommand.h"

#include "capture/RecordedSession.h"
#include "capture/SessionSummary.h"
#include "cli/ExitCodes.h"
#include "fileio/WholeFile.h"
#include "link/MachineStatus.h"
#include "link/records/AxisTuningSample.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace velmora::cli {
namespace {
// Csv compares these pairs with the first two bytes of a request: 10 and 3 select the status
// replies, 11 and 38 the feedback replies.
constexpr std::uint8_t kStatusCategory = 10;
constexpr std::uint8_t kStatusCode = 3;
constexpr std::uint8_t kFeedbackCategory = 11;
constexpr std::uint8_t kFeedbackCode = 38;
// Index of the reply byte that must be zero for Csv to keep the reply. The minimum size given to
// Csv has to exceed 3, or this index could run past the end.
constexpr std::size_t kStatusByte = 3;
constexpr double kNsPerSecond = 1e9;

// Returns the exit code as well as printing, so a caller can end with a single return statement.
int Usage(QTextStream& err) {
    err << "usage: velmora-cli capture show FILE [--json]\n"
           "       velmora-cli capture stats FILE [--json]\n"
           "       velmora-cli capture export FILE --what status|tuning [--axis X|Y|Z] -o "
           "FILE.csv\n";
    return kExitUsage;
}

// Nine significant digits carry a 32-bit float through text and back unchanged. Very large or
// small values come out in exponent form.
QString Number(double v) {
    return QString::number(v, 'g', 9);
}

// Fixed notation with microsecond digits, so 1.5 becomes 1.500000 and no time is printed with an
// exponent.
QString Seconds(double s) {
    return QString::number(s, 'f', 6);
}

int Show(const capture::RecordedSession& session, bool json, QTextStream& out) {
    const auto timeline = capture::Timeline(session);
    if (json) {
        QJsonArray rows;
        for (const auto& e : timeline) {
            rows.append(
                QJsonObject{{QStringLiteral("time"), e.seconds},
                            {QStringLiteral("device"),
                             e.zoom ? QStringLiteral("zoom") : QStringLiteral("controller")},
                            {QStringLiteral("command"), e.command},
                            {QStringLiteral("result"), e.result}});
        }
        out << QJsonDocument(rows).toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    for (const auto& e : timeline) {
        // Twelve characters hold times up to 99999.999999 with their decimal points lined up; a
        // longer time is not cut but pushes its line to the right.
        out << Seconds(e.seconds).rightJustified(12) << "  " << (e.zoom ? "zoom " : "") << e.command
            << "  " << e.result << "\n";
    }
    return kExitOk;
}

int Stats(const capture::RecordedSession& session, bool json, QTextStream& out) {
    const capture::SessionFigures f = capture::Figures(session);
    if (json) {
        QJsonObject perCommand;
        for (const auto& [command, count] : f.perCommand) {
            // The cast selects QJsonValue's 64-bit integer constructor; an unsigned 64-bit count
            // would be ambiguous between its numeric overloads.
            perCommand.insert(command, static_cast<qint64>(count));
        }
        const auto count = [](std::size_t n) { return static_cast<qint64>(n); };
        out << QJsonDocument(
                   QJsonObject{{QStringLiteral("exchanges"), count(f.exchanges)},
                               {QStringLiteral("seconds"), f.durationSeconds},
                               {QStringLiteral("refusals"), count(f.refusals)},
                               {QStringLiteral("unanswered"), count(f.unanswered)},
                               {QStringLiteral("linkLosses"), count(f.linkLosses)},
                               {QStringLiteral("gaps"), count(f.gaps)},
                               {QStringLiteral("longestGapSeconds"), f.longestGapSeconds},
                               {QStringLiteral("latencyP50Ms"), f.latencyP50Ms},
                               {QStringLiteral("latencyP99Ms"), f.latencyP99Ms},
                               {QStringLiteral("perCommand"), perCommand},
                               {QStringLiteral("endedInsideRecord"), session.endedInsideRecord}})
                   .toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    out << "Exchanges:      " << f.exchanges << " in " << Seconds(f.durationSeconds) << " s\n";
    out << "Refusals:       " << f.refusals << "\n";
    out << "Unanswered:     " << f.unanswered << "\n";
    out << "Link losses:    " << f.linkLosses << "\n";
    out << "Gaps (>= " << capture::kGap.count() << " s): " << f.gaps;
    // The text names a longest gap only when there was one, whereas the JSON object carries
    // longestGapSeconds in either case.
    if (f.gaps != 0) {
        out << ", longest " << Seconds(f.longestGapSeconds) << " s";
    }
    out << "\n";
    out << "Latency:        p50 " << QString::number(f.latencyP50Ms, 'f', 3) << " ms, p99 "
        << QString::number(f.latencyP99Ms, 'f', 3) << " ms\n";
    out << "Per command:\n";
    for (const auto& [command, count] : f.perCommand) {
        out << "  " << command.leftJustified(28) << " " << count << "\n";
    }
    // A cut-off recording is still a usable one: this is a note after the figures and the exit
    // code stays kExitOk.
    if (session.endedInsideRecord) {
        out << "The file ends inside a record (a recording that was stopped mid-write).\n";
    }
    return kExitOk;
}

// The accepted replies to category/code of at least size bytes, with their times.
template <typename Row>
QByteArray Csv(const capture::RecordedSession& session, std::uint8_t category, std::uint8_t code,
               std::size_t size, const QString& header, Row row) {
    // The header is written even when no reply matches, so the text holds at least one newline.
    // Export relies on that when it counts the records.
    QByteArray csv = header.toUtf8() + '\n';
    // Zero is the request time of the session's first exchange, whatever its device or command, so
    // status and tuning exports of one recording share a time axis.
    const std::int64_t start = session.exchanges.empty() ? 0 : session.exchanges.front().requestNs;
    for (const capture::RecordedExchange& e : session.exchanges) {
        // The size checks stand before the indexing they protect: request[0] and request[1] need
        // two bytes, reply[kStatusByte] needs size bytes. Zoom exchanges are dropped first,
        // because their bytes are not to be matched against controller commands.
        if (e.zoom || e.request.size() < 2 || e.request[0] != category || e.request[1] != code ||
            !e.Answered() || e.reply.size() < size || e.reply[kStatusByte] != 0) {
            continue;
        }
        // Subtracting as integers before converting keeps the nanoseconds, which a double would
        // lose on large clock values. A reply 2,500,000,000 ns after the start gives 2.5.
        const double t = static_cast<double>(e.replyNs - start) / kNsPerSecond;
        // Longer replies are trimmed to exactly size bytes, so the row function can take its
        // fixed-size spans without checking again.
        csv +=
            (Seconds(t) + QLatin1Char(',') + row(std::span(e.reply).first(size))).toUtf8() + '\n';
    }
    return csv;
}

// Needs at least kMachineStatusSize bytes, which Csv guarantees. The values must keep the order of
// kStatusHeader: one state, four values for each of three axes, then three more, 16 in all after
// the time.
QString StatusRow(std::span<const std::uint8_t> reply) {
    const link::MachineStatus s =
        link::DecodeMachineStatus(reply.first<link::kMachineStatusSize>());
    QStringList v{QString::number(s.machineState)};
    for (std::size_t a = 0; a < 3; ++a) {
        v << QString::number(s.positionCounts[a]) << Number(s.velocity[a])
          << Number(s.motorCurrent[a]) << QString::number(s.axisStatus[a]);
    }
    v << Number(s.temperature) << QString::number(s.triggerCount)
      << QString::number(s.upgradeState);
    return v.join(QLatin1Char(','));
}

const QString kStatusHeader = QStringLiteral(
    "time_s,machine_state,x_counts,x_velocity,x_current,x_status,y_counts,y_velocity,y_current,"
    "y_status,z_counts,z_velocity,z_current,z_status,temperature,trigger_count,upgrade_state");

// The first name belongs to the time that Csv puts in front; the other 18 must match the list in
// TuningRow one for one.
const QString kTuningHeader = QStringLiteral(
    "time_s,sample_time_ns,lin_pos_cmd,cmd_vel,cmd_acc,lin_pos_src,lin_pos_err,pos_integ,"
    "vel_pos_src,vel_ref,vel_limited,vel_lpf,vel_err,vel_integ,pwm_duty_cmd,current,sync_err,"
    "loop_flags,trigger_flags");

// A reply holds the axes' samples at offsets given by AxisTuningSampleOffset. Export asks for
// AxisTuningSampleOffset(3) bytes, so axis indices 0 to 2 are covered.
QString TuningRow(std::span<const std::uint8_t> reply, std::size_t axis) {
    const auto s =
        records::DecodeAxisTuningSample(reply.subspan(records::AxisTuningSampleOffset(axis))
                                            .first<records::AxisTuningSample::kSize>());
    return QStringList{QString::number(s.timeNs),
                       QString::number(s.linPosCmd),
                       Number(s.cmdVel),
                       Number(s.cmdAcc),
                       QString::number(s.linPosSrc),
                       QString::number(s.linPosErr),
                       Number(s.posInteg),
                       QString::number(s.velPosSrc),
                       Number(s.velRef),
                       Number(s.velLimited),
                       Number(s.velLpf),
                       Number(s.velErr),
                       Number(s.velInteg),
                       Number(s.pwmDutyCmd),
                       Number(s.current),
                       QString::number(s.syncErr),
                       QString::number(s.loopFlags),
                       QString::number(s.triggerFlags)}
        .join(QLatin1Char(','));
}

int Export(const capture::RecordedSession& session, QStringList args, QTextStream& out,
           QTextStream& err) {
    QString what;
    QString output;
    QString axisName = QStringLiteral("X");
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        // Each option takes a value, so a word with nothing after it is a usage error. This check
        // also keeps the takeFirst calls below from running on an empty list.
        if (args.isEmpty()) {
            return Usage(err);
        }
        if (option == QLatin1String("--what")) {
            what = args.takeFirst();
        } else if (option == QLatin1String("-o")) {
            output = args.takeFirst();
        } else if (option == QLatin1String("--axis")) {
            axisName = args.takeFirst().toUpper();
        } else {
            return Usage(err);
        }
    }
    // The position in the string is the axis index: X gives 0, Y 1, Z 2 and any other letter -1.
    // The length test is needed too, since an empty name or "XY" would be found at 0.
    const auto axis = QStringLiteral("XYZ").indexOf(axisName);
    if (output.isEmpty() || axisName.size() != 1 || axis < 0 ||
        (what != QLatin1String("status") && what != QLatin1String("tuning"))) {
        return Usage(err);
    }
    // The whole text is built in memory after the arguments have passed, so a usage error leaves
    // the output file untouched.
    const QByteArray csv =
        what == QLatin1String("status")
            ? Csv(session, kStatusCategory, kStatusCode, link::kMachineStatusSize, kStatusHeader,
                  StatusRow)
            : Csv(session, kFeedbackCategory, kFeedbackCode, records::AxisTuningSampleOffset(3),
                  kTuningHeader, [axis](std::span<const std::uint8_t> reply) {
                      return TuningRow(reply, static_cast<std::size_t>(axis));
                  });
    if (QString error; !fileio::WriteWholeFile(output, csv, &error)) {
        err << "velmora-cli: cannot write " << output << ": " << error << "\n";
        return kExitFailed;
    }
    // One newline belongs to the header: four newlines mean three records.
    out << "Wrote " << (csv.count('\n') - 1) << " records to " << output << "\n";
    return kExitOk;
}
} // namespace

int RunCaptureCommand(const QStringList& argsIn, QTextStream& out, QTextStream& err) {
    QStringList args = argsIn;
    if (args.size() < 2) {
        return Usage(err);
    }
    const QString verb = args.takeFirst();
    const QString path = args.takeFirst();
    // True only when --json is the single remaining word; with anything beside it, show and stats
    // fail the check below.
    const bool json = (verb == QLatin1String("show") || verb == QLatin1String("stats")) &&
                      args == QStringList{QStringLiteral("--json")};
    // Export passes whatever follows, because it parses its own options. This runs before the file
    // is read, so a mistyped verb is reported without opening the recording.
    const bool known = ((verb == QLatin1String("show") || verb == QLatin1String("stats")) &&
                        (args.isEmpty() || json)) ||
                       verb == QLatin1String("export");
    if (!known) {
        return Usage(err);
    }
    QString error;
    const auto session = capture::ReadRecordedSession(path, &error);
    if (!session) {
        err << "velmora-cli: " << error << "\n";
        return kExitUsage;
    }
    if (verb == QLatin1String("show")) {
        return Show(*session, json, out);
    }
    if (verb == QLatin1String("stats")) {
        return Stats(*session, json, out);
    }
    return Export(*session, args, out, err);
}

} // namespace velmora::cli
