#pragma once

// The words velmora-cli takes: every command (with its subcommand), its options and what each
// option's value is. The shell completion is made from this table; a test holds it to --help.

#include <span>
#include <string_view>

namespace velmora::cli {

struct OptionGrammar {
    std::string_view name;
    // What follows the option: empty for a flag, "FILE" for a path, "a|b|c" for a choice of
    // words, anything else (e.g. "N") for a value the shell cannot offer.
    std::string_view value;
};

struct CommandGrammar {
    std::string_view command;    // "config"
    std::string_view subcommand; // "save"; empty for a command without one (or its bare form)
    std::span<const OptionGrammar> options;
    bool takesFiles = false; // its other arguments are paths
};

// The options before the command (--device and the like).
std::span<const OptionGrammar> GlobalOptions();
// Every command in the order of --help.
std::span<const CommandGrammar> Commands();

} // namespace velmora::cli
