/*
 * Reads a connected controller and prints its status, temperatures, log text or versions, as text
 * or, for all but the log, as JSON on request. Each command checks its arguments before it sends a
 * request. Status, watch and temps read the status record first, because ReadSensors needs it, and
 * then get the sensors through a ModelLink, which takes the replies the controller publishes
 * instead of returning. The log and version commands use the link directly.
 */
#include "cli/MonitorCommands.h"

#include "cli/ExitCodes.h"
#include "cli/SensorReport.h"
#include "cli/StatusReport.h"
#include "config/AxisDefineParams.h"
#include "link/Commands.h"
#include "link/records/LightModuleReply.h"
#include "link/records/VersionRecord.h"
#include "machine/console/LogText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QThread>
#include <array>

namespace velmora::cli {
namespace {

// Only the first word may be a flag this subcommand knows; anything else is a usage error.
bool OnlyFlags(const QStringList& args, const QStringList& known, QTextStream& err) {
    // Every word is compared with the known flags and the first stranger ends the check. A
    // repeated flag passes, since the callers only ask whether it is contained.
    for (const QString& a : args) {
        if (!known.contains(a)) {
            err << "unexpected argument: " << a << "\n";
            return false;
        }
    }
    return true;
}

// Reads the linear resolution of each axis for the status output. A failed read is not reported:
// the zeros set here stay in place and the caller goes on.
Resolutions ReadResolutions(link::LinkContext& link) {
    std::array<std::uint8_t, link::kAxisParamsSetSize> set{};
    Resolutions res{};
    if (link::CMD_READ_AXIS_DEFINE(link, set)) {
        const auto define = config::DecodeAxisSet<config::AxisDefineParams>(set);
        for (std::size_t i = 0; i < res.size(); ++i) {
            // 0xFFFFFFFF is handed on as 0, the same value a failed read leaves, so the formatters
            // have one special value to deal with.
            res[i] = define[i].uiLinearResolution == 0xFFFFFFFFU ? 0 : define[i].uiLinearResolution;
        }
    }
    return res;
}

// A record the controller refused (non-zero status byte) holds no status and is never shown.
std::optional<link::MachineStatus> ReadStatus(link::LinkContext& link, QString& why) {
    // Two different failures end without a status: the request got no reply, or the reply's own
    // status byte is not the accepted one. The text in why is set only on these two paths.
    std::array<std::uint8_t, link::kMachineStatusSize> record{};
    if (!link::CMD_READ_STATUS(link, record)) {
        why = QStringLiteral("no status (link down, reconnecting)");
        return std::nullopt;
    }
    link::MachineStatus status = link::DecodeMachineStatus(record);
    if (status.status != link::kStatusAccepted) {
        why = QStringLiteral("the controller refused the status request (status %1)")
                  .arg(status.status);
        return std::nullopt;
    }
    return status;
}

// The status record's JSON with the sensors' keys added.
QJsonObject WithSensors(QJsonObject status, const Sensors& sensors) {
    const QJsonObject more = SensorJson(sensors);
    for (auto it = more.begin(); it != more.end(); ++it) {
        // insert replaces a value whose key already exists, so a sensor key would win over a
        // status key of the same name. The object came in by value, and the caller's copy stays as
        // it was.
        status.insert(it.key(), it.value());
    }
    return status;
}

// Byte 3 of a reply is its status byte. The span must hold at least four bytes; the callers here
// pass whole long replies.
bool Accepted(std::span<const std::uint8_t> reply) {
    return reply[3] == link::kStatusAccepted;
}

// The marker for "no PCA" is shown as 0. The result is text for the printed report, and the JSON
// branches turn it back into a number with toLongLong.
QString Pca(std::uint32_t pca) {
    return QString::number(pca == records::VersionRecord::kNoPca ? 0 : pca);
}

} // namespace

int RunStatus(ControllerSession& session, const QStringList& args, QTextStream& out,
              QTextStream& err) {
    if (!OnlyFlags(args, {QStringLiteral("--json")}, err)) {
        return kExitUsage;
    }
    const Resolutions res = ReadResolutions(session.Link());
    QString why;
    // The status is read before the ModelLink exists, and a failure here ends the command without
    // creating one.
    const std::optional<link::MachineStatus> status = ReadStatus(session.Link(), why);
    if (!status) {
        err << "the status request failed: " << why << "\n";
        return kExitFailed;
    }
    ModelLink ml(session.Link(), session.ConnectReply());
    const std::optional<Sensors> sensors = ReadSensors(ml, *status);
    if (!sensors) {
        err << "the thermometers and the synchronization settings could not be read\n";
        return kExitFailed;
    }
    // Output starts only after both reads have succeeded, so a failed command leaves out empty and
    // explains itself on err.
    if (args.contains(QStringLiteral("--json"))) {
        out << QJsonDocument(WithSensors(StatusJson(*status, res), *sensors))
                   .toJson(QJsonDocument::Indented);
    } else {
        out << StatusText(*status, res) << SensorText(*sensors);
    }
    return kExitOk;
}

int RunWatch(ControllerSession& session, const QStringList& args, QTextStream& out,
             QTextStream& err) {
    int periodMs = 500;
    // A negative count means no limit. The parser accepts only counts above 0, so -1 cannot be
    // confused with a value from the command line.
    long long count = -1;
    bool json = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--json")) {
            json = true;
        } else if (args[i] == QLatin1String("--period") && i + 1 < args.size()) {
            periodMs = args[++i].toInt(&ok);
            ok = ok && periodMs >= 10;
        } else if (args[i] == QLatin1String("--count") && i + 1 < args.size()) {
            count = args[++i].toLongLong(&ok);
            ok = ok && count > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            err << "usage: watch [--period MS (10 or more)] [--count N] [--json]\n";
            return kExitUsage;
        }
    }
    const Resolutions res = ReadResolutions(session.Link());
    // One ModelLink serves the whole loop, so it stays the link's target between readings and the
    // model keeps its state from one reading to the next.
    ModelLink ml(session.Link(), session.ConnectReply());
    bool lastOk = true;
    for (long long n = 0; count < 0 || n < count; ++n) {
        // The pause comes before every reading but the first, so --count 3 with --period 500
        // sleeps twice, 1 s in total. The time the requests take comes on top, as the period is a
        // gap between readings and not a fixed schedule.
        if (n > 0) {
            QThread::msleep(static_cast<unsigned long>(periodMs));
        }
        QString why;
        const std::optional<link::MachineStatus> status = ReadStatus(session.Link(), why);
        const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        // Without a status there is nothing to hand to ReadSensors, so it is skipped and why keeps
        // the reason from ReadStatus. The text below replaces it only when the status was read and
        // the sensors were not.
        const std::optional<Sensors> sensors =
            status ? ReadSensors(ml, *status) : std::optional<Sensors>();
        if (status && !sensors) {
            why = QStringLiteral("the thermometers could not be read");
        }
        // Overwritten on each pass: the exit code tells how the last reading went, and earlier
        // failures that recovered do not count. A failed reading still uses up one of the --count
        // readings.
        lastOk = sensors.has_value();
        if (!sensors) {
            out << time << "  " << why << "\n";
        } else if (json) {
            QJsonObject o = WithSensors(StatusJson(*status, res), *sensors);
            o.insert(QStringLiteral("time"), time);
            // Compact JSON keeps each reading on a single line, so a consumer can parse the stream
            // line by line.
            out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
        } else {
            out << time << "  " << StatusLine(*status, res) << SensorLine(*sensors) << "\n";
        }
        // Flushed per reading, or a pipe or file would get the lines late and in blocks.
        out.flush();
    }
    return lastOk ? kExitOk : kExitFailed;
}

int RunLog(ControllerSession& session, const QStringList& args, QTextStream& out,
           QTextStream& err) {
    if (!OnlyFlags(args, {QStringLiteral("--follow"), QStringLiteral("--raw")}, err)) {
        return kExitUsage;
    }
    const bool follow = args.contains(QStringLiteral("--follow"));
    const bool raw = args.contains(QStringLiteral("--raw"));
    // Both keep what a piece cuts off (a character, an escape sequence) for the next piece.
    QStringDecoder rawText(QStringDecoder::Utf8);
    // Both decoders live outside the loop because a piece of log text may end in the middle of a
    // character or an escape sequence. Creating them per piece would lose the part carried over.
    machine::LogTextDecoder plainText;
    while (true) {
        std::string text;
        // With --follow a failed request is not an error: control falls through to the pause and
        // the request is repeated. Without it the first failure ends the command.
        if (!link::CMD_READ_LOG_TEXT(session.Link(), text)) {
            if (!follow) {
                err << "the log request failed\n";
                return kExitFailed;
            }
        } else if (!text.empty()) {
            out << (raw ? QString(rawText(
                              QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))))
                        : machine::PlainText(plainText.Decode(text)));
            out.flush();
            // The pause is skipped as long as text arrives, so a backlog is drained at full speed.
            // An empty piece means that nothing is waiting, which ends the command unless --follow
            // is set.
            continue; // more may be waiting
        } else if (!follow) {
            return kExitOk;
        }
        QThread::msleep(50);
    }
}

int RunTemps(ControllerSession& session, const QStringList& args, QTextStream& out,
             QTextStream& err) {
    if (!OnlyFlags(args, {QStringLiteral("--json")}, err)) {
        return kExitUsage;
    }
    QString why;
    const std::optional<link::MachineStatus> status = ReadStatus(session.Link(), why);
    ModelLink ml(session.Link(), session.ConnectReply());
    // A missing status and missing sensor values end in the same message, since the sensors cannot
    // be read without the status.
    const std::optional<Sensors> sensors =
        status ? ReadSensors(ml, *status) : std::optional<Sensors>();
    if (!sensors) {
        err << "the thermometers could not be read\n";
        return kExitFailed;
    }
    if (args.contains(QStringLiteral("--json"))) {
        // SensorJson builds all sensor keys; only "temperatures" is taken over, so the array has
        // the same form here as in the status command.
        out << QJsonDocument(
                   QJsonObject{{QStringLiteral("temperatures"),
                                SensorJson(*sensors).value(QStringLiteral("temperatures"))}})
                   .toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    for (std::size_t i = 0; i < sensors->temperatures.size(); ++i) {
        out << "Thermometer " << i + 1 << ": " << sensors->temperatures[i] << " C\n";
    }
    return kExitOk;
}

int RunVersions(ControllerSession& session, const QStringList& args, QTextStream& out,
                QTextStream& err) {
    if (!OnlyFlags(args, {QStringLiteral("--json")}, err)) {
        return kExitUsage;
    }
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_VERSIONS(session.Link(), reply) || !Accepted(reply)) {
        err << "the version request failed\n";
        return kExitFailed;
    }
    // Decoded before the light module requests below, which reuse the same reply buffer.
    const records::VersionRecord v = records::DecodeVersionRecord(reply);
    // Each SPI channel's light module; none when the request failed.
    std::array<std::optional<records::LightModuleReply>, 4> lights;
    for (std::uint8_t channel = 0; channel < lights.size(); ++channel) {
        // A failed or refused request leaves this channel empty and the loop goes on, so one
        // silent channel does not spoil the report. An empty entry differs from a reply whose
        // present flag is false: the first prints "not read", the second "none".
        if (link::CMD_READ_LIGHT_MODULES(session.Link(), channel, reply) && Accepted(reply)) {
            lights[channel] = records::DecodeLightModuleReply(reply);
        }
    }
    const QString application = QStringLiteral("%1.%2.%3")
                                    .arg(v.lbApplication.major)
                                    .arg(v.lbApplication.minor)
                                    .arg(v.lbApplication.build);
    const QString parts =
        QStringList(v.lbVersionParts.begin(), v.lbVersionParts.end()).join(QLatin1Char('-'));
    // The build time is taken as seconds since the epoch and kept in UTC, so the output does not
    // depend on the computer's time zone.
    const QDateTime built = QDateTime::fromSecsSinceEpoch(v.lbBuildTime, Qt::UTC);
    if (args.contains(QStringLiteral("--json"))) {
        // A board that is not present gets a JSON null, not a version made of meaningless numbers;
        // the keys exist either way.
        const auto present = [](bool is, const records::FirmwareVersion& version) {
            return is ? QJsonValue(records::VersionDotted(version)) : QJsonValue(QJsonValue::Null);
        };
        QJsonArray modules;
        for (std::size_t channel = 0; channel < lights.size(); ++channel) {
            // The three keys set here exist for each channel; the details follow only for a module
            // that is present, so a reader must check "present" first.
            QJsonObject m{{QStringLiteral("spi"), static_cast<int>(channel)},
                          {QStringLiteral("read"), lights[channel].has_value()},
                          {QStringLiteral("present"), lights[channel] && lights[channel]->present}};
            if (lights[channel] && lights[channel]->present) {
                // The model is a plain number in JSON but hexadecimal in the text report: a model
                // of 26 appears here as 26 and there as 0x1a.
                m.insert(QStringLiteral("model"), static_cast<qint64>(lights[channel]->lightModel));
                m.insert(QStringLiteral("channels"),
                         static_cast<int>(lights[channel]->channelCount));
                m.insert(QStringLiteral("version"),
                         records::VersionDotted(lights[channel]->version));
                m.insert(QStringLiteral("pca"), Pca(lights[channel]->lightPca).toLongLong());
            }
            modules.append(m);
        }
        const QJsonObject o{{QStringLiteral("softwareVersionName"), v.softwareVersionName},
                            {QStringLiteral("lbApplication"), application},
                            {QStringLiteral("lbVersionParts"), parts},
                            {QStringLiteral("lbBuilt"), built.toString(Qt::ISODate)},
                            {QStringLiteral("lbFpga"), records::VersionDotted(v.lbFpga)},
                            {QStringLiteral("lbPca"), Pca(v.lbPca).toLongLong()},
                            {QStringLiteral("zbDsp"), present(v.zbPresent, v.zbDsp)},
                            {QStringLiteral("zbFpga"), present(v.zbPresent, v.zbFpga)},
                            {QStringLiteral("zbPca"), Pca(v.zbPca).toLongLong()},
                            {QStringLiteral("platen"), present(v.platenPresent, v.platen)},
                            {QStringLiteral("lights"), modules}};
        out << QJsonDocument(o).toJson(QJsonDocument::Indented);
        return kExitOk;
    }
    out << "Software version name: " << v.softwareVersionName << "\n";
    out << "LB application:        " << application << " (" << parts << ")\n";
    out << "LB built:              " << built.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        << "\n";
    out << "LB FPGA:               " << records::VersionDotted(v.lbFpga) << "\n";
    out << "LB PCA:                " << Pca(v.lbPca) << "\n";
    out << "ZB DSP:                "
        << (v.zbPresent ? records::VersionDotted(v.zbDsp) : QStringLiteral("not present")) << "\n";
    out << "ZB FPGA:               "
        << (v.zbPresent ? records::VersionDotted(v.zbFpga) : QStringLiteral("not present")) << "\n";
    out << "ZB PCA:                " << Pca(v.zbPca) << "\n";
    out << "Platen:                "
        << (v.platenPresent ? records::VersionDotted(v.platen) : QStringLiteral("not present"))
        << "\n";
    for (std::size_t channel = 0; channel < lights.size(); ++channel) {
        out << "Light on SPI " << channel << ":        ";
        const std::optional<records::LightModuleReply>& m = lights[channel];
        if (!m) {
            out << "not read\n";
        } else if (!m->present) {
            out << "none\n";
        } else {
            out << "model 0x" << QString::number(m->lightModel, 16) << ", " << m->channelCount
                << " channels, " << records::VersionDotted(m->version) << ", PCA "
                << Pca(m->lightPca) << "\n";
        }
    }
    return kExitOk;
}

} // namespace velmora::cli
