/*
 * Reads, sets and tests the light modules on the controller's four SPI channels. RunLightsCommand
 * judges the whole command line first, connects only when it is valid, then hands the link to one
 * handler. List, Set and Off read each module's record through ReadModule and work from its
 * channel count and value range. Diagnose and Cycle put a command port over the link instead and
 * turn the machine code's report or status bar text into output and an exit code.
 */
#include "cli/LightsCommand.h"

#include "cli/ExitCodes.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "link/records/LightModuleReply.h"
#include "machine/LinkCommandPort.h"
#include "machine/frame/FrameTools.h"
#include "machine/frame/StatusBarPresenter.h"
#include "machine/lights/LightDiagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace velmora::cli {
namespace {

constexpr int kSpiChannels = 4;

constexpr char kUsage[] = "usage: velmora-cli lights list [--json]\n"
                          "       velmora-cli lights set --spi N --value V [--channel K]...\n"
                          "       velmora-cli lights off [--spi N]\n"
                          "       velmora-cli lights diagnose [--json] [--camera NAME]...\n"
                          "       velmora-cli lights cycle on|off\n";

// Nothing means the read command failed; a record with present false is a separate case that
// callers test themselves.
std::optional<records::LightModuleReply> ReadModule(link::LinkContext& link, int spi) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_LIGHT_MODULES(link, static_cast<std::uint8_t>(spi), reply)) {
        return std::nullopt;
    }
    return records::DecodeLightModuleReply(
        std::span(reply).first<records::LightModuleReply::kSize>());
}

// The 64-bit parse leaves room to see an overflow: 4294967296 is refused here, where the cast
// alone would turn it into 0.
std::optional<std::uint32_t> Unsigned(const QString& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFULL) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

struct SetOptions {
    std::optional<int> spi;
    std::optional<std::uint32_t> value;
    std::vector<std::uint32_t> channels; // 1-based
};

// The options after the subcommand; nothing when one is unknown, repeated or not a number.
std::optional<SetOptions> ParseOptions(const QStringList& words) {
    SetOptions options;
    // Words are taken as name and number pairs, so a name left at the end without a number fails
    // the parse. For example, --spi 1 --value 200 --channel 2 --channel 3 gives spi 1, value 200
    // and channels 2 and 3.
    for (qsizetype i = 0; i < words.size(); i += 2) {
        const QString& name = words[i];
        const std::optional<std::uint32_t> number =
            i + 1 < words.size() ? Unsigned(words[i + 1]) : std::nullopt;
        if (!number) {
            return std::nullopt;
        }
        // A condition that fails falls through to the final else, so --spi 4 or a second --spi is
        // refused like an unknown name.
        if (name == QLatin1String("--spi") && !options.spi &&
            *number < static_cast<std::uint32_t>(kSpiChannels)) {
            options.spi = static_cast<int>(*number);
        } else if (name == QLatin1String("--value") && !options.value) {
            options.value = number;
        } else if (name == QLatin1String("--channel") && *number >= 1) {
            // --channel may repeat, but 0 is refused because Set subtracts 1 to get the index.
            options.channels.push_back(*number);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

void PrintModule(int spi, const records::LightModuleReply& module, QTextStream& out) {
    // The model is padded to eight hex digits, 0xAB printing as 0x000000AB; the prefix is written
    // apart so that toUpper leaves its x alone.
    out << "SPI channel " << spi << ": " << records::LightClassName(module.LightClass())
        << " light 0x"
        << QStringLiteral("%1").arg(module.lightModel, 8, 16, QLatin1Char('0')).toUpper() << ", "
        << module.channelCount << (module.channelCount == 1 ? " channel" : " channels")
        << ", values " << module.lowestValue << " to " << module.highestValue << ", firmware "
        << records::VersionDotted(module.version) << "\n";
}

QJsonObject ModuleJson(int spi, const records::LightModuleReply& module) {
    return {{QStringLiteral("spi"), spi},
            {QStringLiteral("class"), records::LightClassName(module.LightClass())},
            {QStringLiteral("model"), static_cast<qint64>(module.lightModel)},
            {QStringLiteral("channels"), static_cast<qint64>(module.channelCount)},
            {QStringLiteral("lowestValue"), static_cast<qint64>(module.lowestValue)},
            {QStringLiteral("highestValue"), static_cast<qint64>(module.highestValue)},
            {QStringLiteral("firmware"), records::VersionDotted(module.version)}};
}

// Text is printed module by module, JSON once at the end. The array is filled in both cases
// because its emptiness also decides whether the "No light module answered" line is printed.
int List(link::LinkContext& link, bool json, QTextStream& out) {
    QJsonArray modules;
    for (int spi = 0; spi < kSpiChannels; ++spi) {
        const auto module = ReadModule(link, spi);
        if (!module) {
            break; // the list ends at the first read that fails, as the views' does
        }
        if (!module->present) {
            continue;
        }
        if (!json) {
            PrintModule(spi, *module, out);
        }
        modules.append(ModuleJson(spi, *module));
    }
    if (json) {
        out << QJsonDocument(QJsonObject{{QStringLiteral("modules"), modules}})
                   .toJson(QJsonDocument::Indented);
    } else if (modules.isEmpty()) {
        out << "No light module answered.\n";
    }
    return kExitOk;
}

// The module on spi, or the reason it cannot be set.
std::optional<records::LightModuleReply> PresentModule(link::LinkContext& link, int spi,
                                                       QTextStream& err) {
    // A failed read, an absent module and one without channels give the same message, since there
    // is nothing to send in any of these cases.
    auto module = ReadModule(link, spi);
    if (!module || !module->present || module->channelCount == 0) {
        err << "velmora-cli: no light module on SPI channel " << spi << "\n";
        return std::nullopt;
    }
    return module;
}

bool Send(link::LinkContext& link, int spi, const std::vector<std::uint32_t>& values) {
    return link::CMD_SET_LIGHTS(link, static_cast<std::uint8_t>(spi), values);
}

// Dereferences spi and value unchecked: RunLightsCommand lets set through only when both are
// given. Every refusal returns before Send, so a refused command changes no light.
int Set(link::LinkContext& link, const SetOptions& options, QTextStream& out, QTextStream& err) {
    const auto module = PresentModule(link, *options.spi, err);
    if (!module) {
        return kExitFailed;
    }
    // The count is held to 40 and the channel check below uses the held count: a module reporting
    // 64 channels gets 40 values, and --channel 41 is refused.
    const std::uint32_t count = std::min<std::uint32_t>(module->channelCount, 40);
    if (*options.value < module->lowestValue || *options.value > module->highestValue) {
        err << "velmora-cli: the value must lie between " << module->lowestValue << " and "
            << module->highestValue << " for this module\n";
        return kExitUsage;
    }
    // One send carries a value for each channel, so those not named need one too. With 4 channels,
    // a lowest value of 0 and --channel 2 --value 100, the values are 0, 100, 0, 0. A channel
    // named twice just writes its slot again.
    std::vector<std::uint32_t> values(count, module->lowestValue);
    for (const std::uint32_t channel : options.channels) {
        if (channel > count) {
            err << "velmora-cli: the module has channels 1 to " << count << "\n";
            return kExitUsage;
        }
        values[channel - 1] = *options.value;
    }
    if (options.channels.empty()) {
        std::fill(values.begin(), values.end(), *options.value);
    }
    if (!Send(link, *options.spi, values)) {
        err << "velmora-cli: the values could not be sent\n";
        return kExitFailed;
    }
    out << "Sent " << count << " channel values to SPI channel " << *options.spi << ".\n";
    return kExitOk;
}

int Off(link::LinkContext& link, std::optional<int> spi, QTextStream& out, QTextStream& err) {
    int done = 0;
    // With --spi 2 the loop runs for channel 2 alone, without --spi for 0 to 3.
    for (int channel = spi.value_or(0); channel < (spi ? *spi + 1 : kSpiChannels); ++channel) {
        // A named channel must carry a module, so PresentModule reports the reason and the command
        // fails. In the sweep an absent module is no error, and a failed read ends the loop
        // quietly, as in List.
        const auto module = spi ? PresentModule(link, channel, err) : ReadModule(link, channel);
        if (!module) {
            if (spi) {
                return kExitFailed;
            }
            break;
        }
        if (!module->present || module->channelCount == 0) {
            continue;
        }
        const std::vector<std::uint32_t> values(std::min<std::uint32_t>(module->channelCount, 40),
                                                module->lowestValue);
        // A failed send ends the command at once; channels already sent to are not set back.
        if (!Send(link, channel, values)) {
            err << "velmora-cli: the values could not be sent\n";
            return kExitFailed;
        }
        out << "SPI channel " << channel << " off.\n";
        ++done;
    }
    if (done == 0) {
        out << "No light module answered.\n";
    }
    return kExitOk;
}

// The report's texts use the dialog's line ends.
QString TerminalText(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// An empty problem list is not enough to pass: a channel whose known is null is reported as not
// passed.
QJsonObject CheckJson(std::size_t spi, const machine::LightCheck& check) {
    return {{QStringLiteral("spi"), static_cast<int>(spi)},
            {QStringLiteral("class"), machine::DiagnosticsClassName(check.lightClass)},
            {QStringLiteral("answered"), check.lightClass != machine::kNoLightClass},
            {QStringLiteral("known"), check.known != nullptr},
            {QStringLiteral("passed"), check.problems.isEmpty() && check.known != nullptr},
            {QStringLiteral("problems"), QJsonArray::fromStringList(check.problems)}};
}

// The light diagnostics of Tools > Light Diagnostics; exit 1 when a light fails.
int Diagnose(link::LinkContext& link, bool json, const QStringList& cameras, QTextStream& out) {
    config::ParameterStore store;
    machine::LinkCommandPort port(link, store);
    const machine::LightDiagnosticsReport report = machine::RunLightDiagnostics(port, cameras);
    if (json) {
        QJsonArray channels;
        for (std::size_t spi = 0; spi < report.channels.size(); ++spi) {
            channels.append(CheckJson(spi, report.channels[spi]));
        }
        out << QJsonDocument(QJsonObject{{QStringLiteral("cameraType"), report.cameraType},
                                         {QStringLiteral("channels"), channels}})
                   .toJson(QJsonDocument::Indented);
    } else {
        out << "Passing Lights\n"
            << (report.passing.isEmpty() ? QStringLiteral("none\n") : TerminalText(report.passing))
            << "Failing Lights\n"
            << (report.failing.isEmpty() ? QStringLiteral("none\n") : TerminalText(report.failing));
    }
    // The failing text decides the exit code in JSON mode too, although the JSON carries the
    // checks by channel instead of that text.
    return report.failing.isEmpty() ? kExitOk : kExitFailed;
}

// Tools > Light Cycle Test Enable / Disable, reported as the status bar reports it.
int Cycle(link::LinkContext& link, bool on, QTextStream& out, QTextStream& err) {
    config::ParameterStore store;
    machine::LinkCommandPort port(link, store);
    machine::StatusBarPresenter bar;
    // LightCycle leaves its outcome in bar, so the fields are read only after it has run.
    machine::FrameTools(port, bar).LightCycle(on);
    (bar.Fields().lastActionFailed ? err : out) << bar.Fields().lastAction << "\n";
    return bar.Fields().lastActionFailed ? kExitFailed : kExitOk;
}

// diagnose's options: --json, and the names of the PC's cameras; nothing when one is unknown.
std::optional<std::pair<bool, QStringList>> DiagnoseOptions(const QStringList& words) {
    bool json = false;
    QStringList cameras;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String("--json") && !json) {
            json = true;
        } else if (words[i] == QLatin1String("--camera") && i + 1 < words.size()) {
            // Stepping i here consumes the name, so it is not read as an option: in --camera
            // --json, the camera is named --json.
            cameras << words[++i];
        } else {
            return std::nullopt;
        }
    }
    return std::pair{json, cameras};
}

} // namespace

int RunLightsCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                     const LinkProvider& connect) {
    // value(0) gives an empty string when there are no words, which matches no subcommand and ends
    // in the usage text.
    const QString sub = args.value(0);
    const bool json =
        sub == QLatin1String("list") && args.size() == 2 && args[1] == QLatin1String("--json");
    // ParseOptions knows only options with numbers, so list's --json is kept from it. For diagnose
    // and cycle its result plays no part.
    const std::optional<SetOptions> options = ParseOptions(json ? QStringList() : args.mid(1));
    const auto diagnose =
        sub == QLatin1String("diagnose") ? DiagnoseOptions(args.mid(1)) : std::nullopt;
    const bool cycle = sub == QLatin1String("cycle") && args.size() == 2 &&
                       (args[1] == QLatin1String("on") || args[1] == QLatin1String("off"));
    // set and off are valid only when options holds a value, which lets the calls at the end
    // dereference it.
    const bool valid =
        diagnose || cycle ||
        (options &&
         ((sub == QLatin1String("list") && (args.size() == 1 || json)) ||
          (sub == QLatin1String("set") && options->spi && options->value) ||
          (sub == QLatin1String("off") && !options->value && options->channels.empty())));
    if (!valid) {
        err << kUsage;
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    if (diagnose) {
        return Diagnose(*link, diagnose->first, diagnose->second, out);
    }
    if (cycle) {
        return Cycle(*link, args[1] == QLatin1String("on"), out, err);
    }
    if (sub == QLatin1String("list")) {
        return List(*link, json, out);
    }
    if (sub == QLatin1String("set")) {
        return Set(*link, *options, out, err);
    }
    // Only off is left here, since valid admits no other subcommand.
    return Off(*link, options->spi, out, err);
}

} // namespace velmora::cli
