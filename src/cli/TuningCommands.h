#pragma once

// velmora-cli's tuning subcommands:
//   tuning set --axis X|Y|Z NAME=VALUE... [--store [--yes]]
//                                             the Tuning view's gains and windows of one axis
//                                             written, read back and printed; with --store the
//                                             controller then stores its configuration (Save
//                                             Configuration, --yes answering its question)
//   tuning capture --axis X|Y|Z [--period MS] [--count N] [--move P1,P2] -o FILE
//                  [--format tsv|csv]         the axis's live servo samples into FILE, in the
//                                             columns of the plot's Save Data; with --move the
//                                             axis moves to P1 and then P2 (mm) meanwhile and
//                                             the step-response figures of each leg are printed
//                                             (TuningCapture.h)
//   tuning autotune --axis X|Y|Z ... --yes     measures the axis, proposes gains and proves
//                                             them (AutoTuneCommand.h)

#include "cli/ConfigCommand.h"

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace velmora::cli {

inline constexpr const char* kTuningUsage =
    "usage: tuning set --axis X|Y|Z NAME=VALUE... [--store [--yes]]\n"
    "       tuning capture --axis X|Y|Z [--fast | --period 1|20|60|100|200] [--count N]\n"
    "                      [--move P1,P2] [--band COUNTS] -o FILE [--format tsv|csv]\n"
    "                      [--force]\n"
    "       tuning autotune --axis X|Y|Z [--window P1,P2] [--preset gentle|standard|stiff]\n"
    "                       [--apply] [--json] [-o REPORT] --yes\n"
    "NAME is one of fVelKp fVelKi fPosKp fPosKi fKvff fKaff fVelIntegSettleLimit\n"
    "fVelIntegLimit uiFollowingErrWindow uiLPFFreq uiSyncErrWindow, each given once;\n"
    "the axis letter may be lower case; --store has the controller store its configuration\n"
    "(it then survives a restart), --yes answers its engineering-model question; an\n"
    "existing FILE is replaced only with --force\n";

struct TuningCommandIo {
    QTextStream& in; // answers to the question before storing
    QTextStream& out;
    QTextStream& err;
    // Waits ms milliseconds between two samples of a capture (the controller's time moves on).
    std::function<void(int ms)> wait;
    // Asked between samples: true ends a capture (Ctrl+C, SIGTERM); may be empty.
    std::function<bool()> stopRequested = {};
};

// The axis of a letter X, Y or Z in either case; none for anything else.
std::optional<int> TuningAxisNamed(const QString& name);

// args are the words after "tuning". Returns an exit code of ExitCodes.h.
int RunTuningCommand(const QStringList& args, const TuningCommandIo& io,
                     const LinkProvider& connect);

} // namespace velmora::cli
