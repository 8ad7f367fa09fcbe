#pragma once

// The exit codes of velmora-cli, the same for every subcommand; --help prints this table and
// docs/cli.md and the README repeat it, so scripts can rely on it.

#include <QString>

namespace velmora::cli {

inline constexpr int kExitOk = 0;
// The controller refused or the link was lost, the upgrade failed, an output file (or standard
// output) could not be written whole or may not be replaced, a conversion was stopped, a zoom log
// or a tuning capture lost data or ended early, a tuning autotune was aborted, not better or not
// allowed, or (config diff) the files differ.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2; // bad arguments or unreadable input
inline constexpr int kExitNoController =
    3; // nothing answered within the connect time (or no zoom device or lens)
// (upgrade, config load) declined, refused package, nothing to send; (sync apply) no signal to
// apply; (tuning set --store) the question before storing answered no.
inline constexpr int kExitRefused = 4;

// The table as --help prints it.
inline const QString kExitCodeHelp = QStringLiteral(
    "Exit codes:\n"
    "  0  done\n"
    "  1  the controller refused, the link was lost, the upgrade failed, an output file (or\n"
    "     standard output) could not be written or may not be replaced, a conversion was\n"
    "     stopped, a zoom log or tuning capture lost data or ended early (the file keeps\n"
    "     what was recorded), a tuning autotune was aborted, not better or not allowed,\n"
    "     or (config diff) the files differ\n"
    "  2  bad usage or unreadable input\n"
    "  3  no controller answered within 3 s; (zoom log) no zoom device was found; (zoom\n"
    "     move, find-range, params) the controller did not hand back the zoom lens's parameters\n"
    "  4  (upgrade) declined, refused package or nothing to send; (config load) declined;\n"
    "     (sync apply) no signal;\n"
    "     (tuning set --store) not stored: the question was answered no\n");

// The code for a failed connection: a device name the tool does not know is bad usage, any
// other failure means no controller answered.
inline int ExitCodeForConnectFailure(const QString& error) {
    return error.startsWith(QLatin1String("unknown device")) ? kExitUsage : kExitNoController;
}

} // namespace velmora::cli
