#pragma once

// The exit codes of velmora-cli, the same for every subcommand (also listed in --help and the
// README), so scripts can rely on them.

namespace velmora::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;       // the controller refused, or the link was lost
inline constexpr int kExitUsage = 2;        // bad arguments or unreadable input
inline constexpr int kExitNoController = 3; // nothing answered within the connect time

} // namespace velmora::cli
