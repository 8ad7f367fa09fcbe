/*
 * Generates a bash or zsh completion script as text from the command table. One function, Script,
 * writes the common control flow for both shells, and the small helpers before it supply the
 * fragments whose syntax differs. The generated function first finds the command, then a known
 * subcommand, then offers the value of the option just typed, and only after that offers options,
 * subcommands or files. That order matters, because the value step returns early and the later
 * steps rely on the key built from command and subcommand.
 */
#include "cli/Completion.h"

#include "cli/CommandGrammar.h"
#include "cli/ExitCodes.h"

#include <cstdint>

namespace velmora::cli {
namespace {

enum class Shell : std::uint8_t { Bash, Zsh };

// The length is passed along because a string_view need not end in a zero byte.
QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The form matched against $key in the script: "config save" for a pair, "status" for a bare
// command.
QString Key(const CommandGrammar& c) {
    return c.subcommand.empty() ? Text(c.command)
                                : Text(c.command) + QLatin1Char(' ') + Text(c.subcommand);
}

QString Names(std::span<const OptionGrammar> options) {
    QStringList names;
    for (const OptionGrammar& o : options) {
        names << Text(o.name);
    }
    return names.join(QLatin1Char(' '));
}

bool IsChoice(std::string_view value) {
    return value.find('|') != std::string_view::npos;
}

// The shell's line that offers words, files, or nothing.
QString OfferWords(Shell shell, const QString& words) {
    // The double dash keeps words that begin with a dash, such as --json, from being read as
    // options of compgen or compadd.
    return shell == Shell::Bash
               ? QStringLiteral("COMPREPLY=($(compgen -W \"%1\" -- \"$cur\"))").arg(words)
               : QStringLiteral("compadd -- %1").arg(words);
}

// A variable holding words, split into them.
QString Expanded(Shell shell, const QString& name) {
    // Zsh does not split an unquoted variable into words, so it needs the ${=name} form; in bash,
    // compgen -W does the splitting itself.
    return (shell == Shell::Bash ? QStringLiteral("$%1") : QStringLiteral("${=%1}")).arg(name);
}

QString OfferFiles(Shell shell) {
    // compopt tells bash that the matches are file names, so that directories get a slash and
    // special characters are escaped. Its error text is dropped, and the offer still follows if it
    // fails.
    return shell == Shell::Bash ? QStringLiteral("compopt -o filenames 2>/dev/null; "
                                                 "COMPREPLY=($(compgen -f -- \"$cur\"))")
                                : QStringLiteral("_files");
}

// The quotes are needed because a key such as "config save" contains a space, which would break a
// bare case pattern.
QString Pattern(Shell shell, const QString& text) {
    return shell == Shell::Bash ? QStringLiteral("\"%1\")").arg(text)
                                : QStringLiteral("(\"%1\")").arg(text);
}

// What an option's value may be: its words, a path, or nothing to offer.
QString ValueOffer(Shell shell, std::string_view value) {
    if (IsChoice(value)) {
        return OfferWords(shell, Text(value).replace(QLatin1Char('|'), QLatin1Char(' ')));
    }
    if (value == "FILE") {
        return OfferFiles(shell);
    }
    // The shell's no-op: the result stands alone in a then branch or before "; return", where
    // empty text would be a syntax error.
    return QStringLiteral(":");
}

QString Script(Shell shell) {
    const std::span<const CommandGrammar> commands = Commands();
    const QString words =
        shell == Shell::Bash ? QStringLiteral("COMP_WORDS") : QStringLiteral("words");
    const QString current =
        shell == Shell::Bash ? QStringLiteral("COMP_CWORD") : QStringLiteral("CURRENT");
    // COMP_WORDS counts from 0 and zsh's words from 1, both starting with the program name, so the
    // first argument is at 1 or 2.
    const QString first = shell == Shell::Bash ? QStringLiteral("1") : QStringLiteral("2");
    QString s;
    QTextStream out(&s);
    // The zsh #compdef tag must be the very first line for the completion system to find it. The
    // loop stops before the word being typed, so a half-typed command is not yet taken as cmd;
    // --device also skips its value.
    out << (shell == Shell::Bash ? "" : "#compdef velmora-cli\n") << "# "
        << (shell == Shell::Bash ? "bash" : "zsh")
        << " completion for velmora-cli, made by \"velmora-cli completion "
        << (shell == Shell::Bash ? "bash" : "zsh") << "\".\n"
        << "_velmora_cli() {\n"
        << "    local cur=\"${" << words << "[" << current << "]}\" prev=\"${" << words << "["
        << current << "-1]}\"\n"
        << "    local cmd= sub= at=0 i\n"
        << "    for ((i = " << first << "; i < " << current << "; i++)); do\n"
        << "        case \"${" << words << "[i]}\" in\n"
        << "            " << Pattern(shell, QStringLiteral("--device")) << " ((i++)) ;;\n"
        << "            " << (shell == Shell::Bash ? "-*)" : "(-*)") << " ;;\n"
        << "            " << (shell == Shell::Bash ? "*)" : "(*)") << " cmd=\"${" << words
        << "[i]}\"; at=$i; break ;;\n"
        << "        esac\n"
        << "    done\n"
        << "    if [[ -z $cmd ]]; then\n"
        << "        if [[ $prev == --device ]]; then\n"
        << "            " << ValueOffer(shell, GlobalOptions().front().value) << "\n"
        << "        elif [[ $cur == -* ]]; then\n"
        << "            " << OfferWords(shell, Names(GlobalOptions())) << "\n"
        << "        else\n";
    // Commands recur in the table once per subcommand, so config, with five rows, is offered once,
    // at its first position.
    QStringList names;
    for (const CommandGrammar& c : commands) {
        if (!names.contains(Text(c.command))) {
            names << Text(c.command);
        }
    }
    out << "            " << OfferWords(shell, names.join(QLatin1Char(' '))) << "\n"
        << "        fi\n"
        << "        return\n"
        << "    fi\n"
        << "    if ((at + 1 < " << current << ")); then\n"
        << "        case \"$cmd ${" << words << "[at+1]}\" in\n";
    // Only a pair from the table sets sub. In "faults --json" the second word matches nothing, so
    // the key stays "faults" and the bare row applies.
    QStringList pairs;
    for (const CommandGrammar& c : commands) {
        if (!c.subcommand.empty()) {
            pairs << Key(c);
        }
    }
    for (const QString& pair : pairs) {
        out << "            " << Pattern(shell, pair) << " sub=\"${" << words << "[at+1]}\" ;;\n";
    }
    out << "        esac\n"
        << "    fi\n"
        << "    local key=\"$cmd${sub:+ $sub}\"\n"
        << "    case \"$key $prev\" in\n";
    // After "capture export --what" this offers status and tuning. Flags are left out, as no value
    // follows them; a value such as N still returns, so that no options or files are offered in
    // its place.
    for (const CommandGrammar& c : commands) {
        for (const OptionGrammar& o : c.options) {
            if (!o.value.empty()) {
                out << "        " << Pattern(shell, Key(c) + QLatin1Char(' ') + Text(o.name)) << ' '
                    << ValueOffer(shell, o.value) << "; return ;;\n";
            }
        }
    }
    out << "    esac\n"
        << "    local opts= subs= files=\n"
        << "    case \"$key\" in\n";
    // A command with subcommands offers them until one is given.
    for (const QString& command : names) {
        // Gathers a command's rows into one case: faults gets opts="--json" and subs="clear",
        // while config has no bare row and gets only subs.
        QStringList subs;
        QString bareOptions;
        bool bareFiles = false;
        for (const CommandGrammar& c : commands) {
            if (Text(c.command) != command) {
                continue;
            }
            if (c.subcommand.empty()) {
                bareOptions = Names(c.options);
                bareFiles = c.takesFiles;
            } else {
                subs << Text(c.subcommand);
            }
        }
        out << "        " << Pattern(shell, command) << " opts=\"" << bareOptions << "\" subs=\""
            << subs.join(QLatin1Char(' ')) << "\" files=" << (bareFiles ? "1" : "") << " ;;\n";
    }
    // These cases leave subs empty, so that once a subcommand is given the script goes on to
    // files.
    for (const CommandGrammar& c : commands) {
        if (!c.subcommand.empty()) {
            out << "        " << Pattern(shell, Key(c)) << " opts=\"" << Names(c.options)
                << "\" files=" << (c.takesFiles ? "1" : "") << " ;;\n";
        }
    }
    out << "    esac\n"
        << "    if [[ $cur == -* ]]; then\n"
        << "        " << OfferWords(shell, Expanded(shell, QStringLiteral("opts"))) << "\n"
        << "    elif [[ -n $subs ]]; then\n"
        << "        " << OfferWords(shell, Expanded(shell, QStringLiteral("subs"))) << "\n"
        << "    elif [[ -n $files ]]; then\n"
        << "        " << OfferFiles(shell) << "\n"
        << "    fi\n"
        << "}\n"
        << (shell == Shell::Bash ? "complete -F _velmora_cli velmora-cli\n"
                                 : "_velmora_cli \"$@\"\n");
    out.flush();
    return s;
}

} // namespace

QString BashCompletion() {
    return Script(Shell::Bash);
}

QString ZshCompletion() {
    return Script(Shell::Zsh);
}

// The whole list is compared, so a missing, unknown or extra word ends in the usage text. That
// goes to err, which keeps out free for the script alone.
int RunCompletionCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args == QStringList{QStringLiteral("bash")}) {
        out << BashCompletion();
        return kExitOk;
    }
    if (args == QStringList{QStringLiteral("zsh")}) {
        out << ZshCompletion();
        return kExitOk;
    }
    err << "usage: velmora-cli completion bash|zsh\n";
    return kExitUsage;
}

} // namespace velmora::cli
