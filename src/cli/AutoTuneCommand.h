#pragma once

// velmora-cli tuning autotune --axis X|Y|Z [--window P1,P2] [--preset gentle|standard|stiff]
//                            [--apply] [--json] [-o REPORT] --yes
// Measures the axis inside the travel window, designs gains and proves them against the old
// ones on the same test move (machine/autotune). Without --apply the old gains are put back and
// the proposal printed; with it, gains that proved better stay in the controller's working copy.
// Exit 0 done, 1 aborted, not better, refused by the machine or a report not written, 2 usage,
// 3 no controller.

#include "cli/TuningCommands.h"

namespace velmora::cli {

inline constexpr const char* kAutoTuneUsage =
    "usage: tuning autotune --axis X|Y|Z [--window P1,P2] [--preset gentle|standard|stiff]\n"
    "                       [--apply] [--json] [-o REPORT] --yes\n"
    "the window (mm) defaults to 10 mm either side of where the axis stands\n";

// The default window's half width.
inline constexpr double kDefaultWindowHalfWidth = 10.0;

int RunAutoTune(const QStringList& args, const TuningCommandIo& io, const LinkProvider& connect);

} // namespace velmora::cli
