/*
 * Holds the static table of command words, options and value kinds from which the completion
 * script is generated. Small option arrays come first, kCommands pairs a command and subcommand
 * with a span over one of them, and the functions at the end hand out views without copying.
 * Nothing here parses arguments: RunConfigCommand, for example, checks its words itself, so a new
 * option there needs a change in both places. The value text decides the offer: a bar makes a list
 * of words, exactly FILE makes paths, other text offers nothing.
 */
#include "cli/CommandGrammar.h"

#include <array>

namespace velmora::cli {
namespace {

using O = OptionGrammar;

// Shared by the --axis entries so that they offer the same letters; the generator turns the bars
// into spaces, which gives the words X Y Z.
constexpr std::string_view kAxes = "X|Y|Z";

// --device has to stay the first element, because the completion script takes the words offered
// after it from GlobalOptions().front(). The choices mix full words such as sim with prefixes such
// as unix: that the user goes on typing.
constexpr std::array kGlobal = {O{"--device", "usb|sim|tcp://127.0.0.1:|unix:|replay:"},
                                O{"--record", "FILE"}, O{"--record-limit", "MB"}, O{"--help", ""},
                                O{"--version", ""}};

// These arrays are shared where commands take the same options: kRecord serves both triggers
// record and zoom log. Adding an option to one changes the completion of all the commands that
// refer to it, so a command that needs something different gets its own array.
constexpr std::array kJson = {O{"--json", ""}};
constexpr std::array kWatch = {O{"--period", "MS"}, O{"--count", "N"}, O{"--json", ""}};
constexpr std::array kLog = {O{"--follow", ""}, O{"--raw", ""}};
constexpr std::array kYes = {O{"--yes", ""}};
// This --device comes after the subcommand and is separate from the global one; its list has no
// replay: word.
constexpr std::array kPkgInspect = {O{"--device", "usb|sim|tcp://127.0.0.1:|unix:"},
                                    O{"--json", ""}};
constexpr std::array kPkgBuild = {O{"-o", "FILE"}, O{"--allow-outside-payloads", ""}};
constexpr std::array kUpgrade = {O{"--yes", ""}, O{"--only", "TAG"}};
constexpr std::array kRecord = {O{"--seconds", "N"}, O{"-o", "FILE"}};
// INPUT is not the word FILE, so the shell offers nothing after --input1, although the command's
// other arguments are completed as paths.
constexpr std::array kConvert = {O{"--input1", "INPUT"}, O{"--input2", "INPUT"}, O{"--force", ""}};
constexpr std::array kSyncApply = {O{"--mode", "none|one-shot|periodic|counted|continuous"},
                                   O{"--hz", "N"},
                                   O{"--count", "N"},
                                   O{"--signal", "NAME"},
                                   O{"--halt-falling", ""},
                                   O{"--route1", "OUTPUT"},
                                   O{"--route2", "OUTPUT"},
                                   O{"--input1", "INPUT"},
                                   O{"--input2", "INPUT"}};
constexpr std::array kFormat = {O{"--format", "tsv|csv"}};
constexpr std::array kTuningSet = {O{"--axis", kAxes}, O{"--store", ""}, O{"--yes", ""}};
// The numbers for --period are offered as five words, whereas P1,P2 has no bar and gets no offer.
constexpr std::array kCapture = {
    O{"--axis", kAxes}, O{"--fast", ""},          O{"--period", "1|20|60|100|200"},
    O{"--count", "N"},  O{"--move", "P1,P2"},     O{"--band", "COUNTS"},
    O{"-o", "FILE"},    O{"--format", "tsv|csv"}, O{"--force", ""}};
constexpr std::array kAutotune = {
    O{"--axis", kAxes}, O{"--window", "P1,P2"}, O{"--preset", "gentle|standard|stiff"},
    O{"--apply", ""},   O{"--json", ""},        O{"-o", "FILE"},
    O{"--yes", ""}};
constexpr std::array kLightsSet = {O{"--spi", "0|1|2|3"}, O{"--value", "V"}, O{"--channel", "K"}};
constexpr std::array kLightsOff = {O{"--spi", "0|1|2|3"}};
constexpr std::array kPlatenMove = {O{"--wait", ""}, O{"--limit", "SECONDS"}};
constexpr std::array kMove = {
    O{"--axis", kAxes}, O{"--to", "MM"},  O{"--velocity", "V"},
    O{"--accel", "A"},  O{"--jerk", "J"}, O{"--profile", "s-curve|trapezoidal"},
    O{"--wait", ""},    O{"--yes", ""},   O{"--trip", "expected|unexpected"}};
constexpr std::array kAxis = {O{"--axis", kAxes}};
constexpr std::array kAxisJson = {O{"--axis", kAxes}, O{"--json", ""}};
constexpr std::array kJog = {O{"--axis", kAxes}, O{"--velocity", "V"}, O{"--for", "SECONDS"},
                             O{"--trip", "expected|unexpected"}, O{"--yes", ""}};
constexpr std::array kCycle = {O{"--axis", kAxes},
                               O{"--between", "P1,P2"},
                               O{"--count", "N"},
                               O{"--log", ""},
                               O{"--trip", "expected|unexpected"},
                               O{"--yes", ""}};
constexpr std::array kVolumeRoutine = {O{"--yes", ""}, O{"--wait", ""}};
constexpr std::array kZoomMove = {O{"--position", "RAD"}, O{"--velocity", "RADS"}, O{"--wait", ""},
                                  O{"--yes", ""}};
constexpr std::array kCaptureExport = {O{"--what", "status|tuning"}, O{"--axis", kAxes},
                                       O{"-o", "FILE"}};
constexpr std::array kDiagnose = {O{"--json", ""}, O{"--camera", "NAME"}};

// A span and not an array, because std::array cannot deduce its element type from an empty list.
// Its size is 0, so loops over the options do nothing.
constexpr std::span<const O> kNone;

// A command may have a bare row beside rows with subcommands, as faults does. Keep to one bare row
// per command, since the script generator keeps only the last it meets. The rows hold views into
// the arrays above, which live as long as the program. Where the fourth value is left out,
// takesFiles is false.
const std::array kCommands = {
    CommandGrammar{"status", "", kJson},
    CommandGrammar{"watch", "", kWatch},
    CommandGrammar{"log", "", kLog},
    CommandGrammar{"versions", "", kJson},
    CommandGrammar{"temps", "", kJson},
    CommandGrammar{"config", "save", kNone, true},
    CommandGrammar{"config", "load", kYes, true},
    CommandGrammar{"config", "diff", kNone, true},
    CommandGrammar{"config", "convert", kNone, true},
    CommandGrammar{"config", "show", kJson, true},
    CommandGrammar{"models", "list", kJson},
    CommandGrammar{"models", "export", kNone, true},
    CommandGrammar{"pkg", "inspect", kPkgInspect, true},
    CommandGrammar{"pkg", "build", kPkgBuild, true},
    CommandGrammar{"pkg", "verify", kJson, true},
    CommandGrammar{"upgrade", "", kUpgrade, true},
    CommandGrammar{"triggers", "record", kRecord},
    CommandGrammar{"triggers", "convert", kConvert, true},
    CommandGrammar{"triggers", "clear-count", kNone},
    CommandGrammar{"sync", "show", kJson},
    CommandGrammar{"sync", "apply", kSyncApply},
    CommandGrammar{"sync", "disable", kNone},
    CommandGrammar{"zoom", "log", kRecord},
    CommandGrammar{"zoom", "show", kFormat, true},
    CommandGrammar{"zoom", "move", kZoomMove},
    CommandGrammar{"zoom", "stop", kNone},
    CommandGrammar{"zoom", "find-range", kYes},
    CommandGrammar{"zoom", "params", kJson},
    CommandGrammar{"tuning", "set", kTuningSet},
    CommandGrammar{"tuning", "capture", kCapture},
    CommandGrammar{"tuning", "autotune", kAutotune},
    CommandGrammar{"lights", "list", kJson},
    CommandGrammar{"lights", "set", kLightsSet},
    CommandGrammar{"lights", "off", kLightsOff},
    CommandGrammar{"lights", "diagnose", kDiagnose},
    CommandGrammar{"lights", "cycle", kNone},
    CommandGrammar{"platen", "show", kJson},
    CommandGrammar{"platen", "open", kPlatenMove},
    CommandGrammar{"platen", "close", kPlatenMove},
    CommandGrammar{"platen", "backoff", kPlatenMove},
    CommandGrammar{"platen", "tuning", kJson},
    CommandGrammar{"faults", "", kJson},
    CommandGrammar{"faults", "clear", kNone},
    CommandGrammar{"move", "", kMove},
    CommandGrammar{"stop", "", kAxis},
    CommandGrammar{"jog", "", kJog},
    CommandGrammar{"cycle", "", kCycle},
    CommandGrammar{"mode", "", kAxis},
    CommandGrammar{"param", "list", kJson},
    CommandGrammar{"param", "get", kAxisJson},
    CommandGrammar{"param", "set", kAxis},
    CommandGrammar{"volume", "", kJson},
    CommandGrammar{"index-counts", "", kAxisJson},
    CommandGrammar{"find-volume", "", kVolumeRoutine},
    CommandGrammar{"calibrate-volume", "", kVolumeRoutine},
    CommandGrammar{"capture", "show", kJson, true},
    CommandGrammar{"capture", "stats", kJson, true},
    CommandGrammar{"capture", "export", kCaptureExport, true},
    CommandGrammar{"completion", "bash", kNone},
    CommandGrammar{"completion", "zsh", kNone},
};

} // namespace

// The view refers to static storage, so a caller may keep it.
std::span<const OptionGrammar> GlobalOptions() {
    return kGlobal;
}

std::span<const CommandGrammar> Commands() {
    return kCommands;
}

} // namespace velmora::cli
