/*
 * Sets the control modes of the three axes in one request. ParseModes turns the words into a full
 * set of modes before anything connects, and RunModeCommand writes them into the motion session's
 * form and sends it through ControlModeChanged.
 */
#include "cli/ModeCommand.h"

#include "cli/ExitCodes.h"
#include "cli/MotionSession.h"
#include "cli/TuningCommands.h"

namespace velmora::cli {
namespace {

const QString kModeUsage = QStringLiteral(
    "Usage: velmora-cli mode --axis X|Y|Z position|velocity [--axis X|Y|Z position|velocity]...\n");

QString ModeName(int mode) {
    return mode == machine::kVelocityMode ? QStringLiteral("velocity") : QStringLiteral("position");
}

// The mode of each axis; none when the words are not --axis / mode pairs naming each axis once.
std::optional<std::array<int, 3>> ParseModes(const QStringList& args) {
    // Each axis takes three words, so this check keeps args[i + 1] and args[i + 2] below within
    // the list.
    if (args.isEmpty() || args.size() % 3 != 0) {
        return std::nullopt;
    }
    std::array<int, 3> modes{machine::kPositionMode, machine::kPositionMode,
                             machine::kPositionMode};
    // Tells an axis that was named from one left at the default, so X position followed by X
    // velocity is refused rather than the last one winning.
    std::array<bool, 3> named{};
    for (qsizetype i = 0; i < args.size(); i += 3) {
        const std::optional<int> axis = TuningAxisNamed(args[i + 1]);
        const QString& mode = args[i + 2];
        // The test of axis comes before its use as an index, so an unknown axis name is never
        // dereferenced.
        if (args[i] != QLatin1String("--axis") || !axis || named[static_cast<std::size_t>(*axis)] ||
            (mode != QLatin1String("position") && mode != QLatin1String("velocity"))) {
            return std::nullopt;
        }
        named[static_cast<std::size_t>(*axis)] = true;
        modes[static_cast<std::size_t>(*axis)] =
            mode == QLatin1String("velocity") ? machine::kVelocityMode : machine::kPositionMode;
    }
    return modes;
}

} // namespace

int RunModeCommand(const QStringList& args, QTextStream& out, QTextStream& err,
                   const LinkProvider& connect) {
    const std::optional<std::array<int, 3>> modes = ParseModes(args);
    if (!modes) {
        err << kModeUsage;
        return kExitUsage;
    }
    QString error;
    link::LinkContext* link = connect(error);
    if (link == nullptr) {
        err << "velmora-cli: " << error << "\n";
        return ExitCodeForConnectFailure(error);
    }
    MotionSession m(*link);
    // Starting from the session's own form leaves its other fields as they are; only controlMode
    // is replaced.
    machine::MoveForm form = m.motion.Form();
    for (std::size_t axis = 0; axis < form.axes.size(); ++axis) {
        form.axes[axis].controlMode = (*modes)[axis];
    }
    if (!m.motion.ControlModeChanged(form)) {
        err << "the controller did not take the control modes\n";
        return kExitFailed;
    }
    out << QStringLiteral("Control modes: X %1, Y %2, Z %3.\n")
               .arg(ModeName((*modes)[0]), ModeName((*modes)[1]), ModeName((*modes)[2]));
    return kExitOk;
}

} // namespace velmora::cli
