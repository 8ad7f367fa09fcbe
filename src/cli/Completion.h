#pragma once

// Shell completion for velmora-cli, made from the command table (CommandGrammar): commands,
// subcommands, options, the words an option takes and paths where a command takes files.
// "velmora-cli completion bash|zsh" prints the script; the package installs both.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace velmora::cli {

QString BashCompletion();
QString ZshCompletion();

// "completion bash" or "completion zsh": prints the script.
int RunCompletionCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace velmora::cli
