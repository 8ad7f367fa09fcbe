#pragma once

// velmora-cli's zoom motor subcommands, through the Zoom Motor Tuning dialog's rules
// (machine::ZoomTuningPresenter) over the controller:
//   zoom move --position RAD --velocity RADS [--wait] --yes
//                                  a test move of the lens, clamped as the dialog clamps it
//                                  (its software limits, 30 to 100 rad/s); --wait: until the
//                                  move ended, then the lens's position
//   zoom stop                      stops the lens
//   zoom find-range [--yes]        the lens finds its range (it drives from end to end), then
//                                  the range is printed
//   zoom params get [--json]       the seventeen zoom parameters
//   zoom params set NAME=VALUE...  the parameters named written (as the settings grid writes its
//                                  edited rows) and read back
//   zoom params load|save          the controller's saved parameters made live, or the live
//                                  ones saved
// NAME is the settings grid's row title without blanks, in any case: ZoomMotorRatedVoltage,
// ZoomMotorPositionKp, ZoomPositionSWPosLimit, ... The lens answers when the controller hands
// back its parameters; when it does not within kLensAnswerReads status reads the command exits 3.

#include "cli/ConfigCommand.h"
#include "cli/ModelLink.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace velmora::cli {

struct ZoomMotorIo {
    QTextStream& out;
    QTextStream& err;
    // Waits ms milliseconds between two status reads (the controller's time moves on).
    std::function<void(int ms)> wait;
    // Asked between the reads of move --wait and find-range: true stops the lens and ends the
    // command; may be empty.
    std::function<bool()> stopRequested = {};
};

// The status reads, kWaitPeriodMs apart, a command waits for the lens to answer.
inline constexpr int kLensAnswerReads = 500;

// True for the words after "zoom" this command takes (move, stop, find-range, params).
bool IsZoomMotorCommand(const QString& subcommand);

// args are the words after "zoom". Returns an exit code of ExitCodes.h.
int RunZoomMotorCommand(const QStringList& args, const ZoomMotorIo& io, const LinkProvider& connect,
                        const ConnectReplySource& connectReply);

} // namespace velmora::cli
