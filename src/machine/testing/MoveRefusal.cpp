/*
 * Puts into words why a move cannot be made, as sentence parts without a final stop that a caller
 * can build into its message. In the checks that can pass, an empty string means no reason was
 * found. The status checks build on each other: activated e-stops come before axis faults, these
 * before the machine state, and RefusalReason puts the link in front and a general answer at the
 * end. TravelRefusal stands apart and compares targets with the volume data.
 */
#include "machine/testing/MoveRefusal.h"

#include "link/AxisStatus.h"
#include "link/MachineStatus.h"
#include "machine/ControllerState.h"
#include "machine/MachineStateText.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace velmora::machine {

namespace {

// Only this exact value counts as activated; an e-stop byte with another value is not reported.
constexpr std::uint8_t kActivated = 1;

// "a", "a and b", "a, b and c".
QString JoinWithAnd(const QStringList& parts) {
    // value(0) gives an empty string for an empty list, so no parts yield no text; FaultedAxes
    // relies on this when no axis is in fault.
    if (parts.size() <= 1) {
        return parts.value(0);
    }
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           parts.back();
}

QString ActivatedEStops(const link::MachineStatus& status) {
    QStringList names;
    const std::array<std::pair<const char*, std::uint8_t>, 3> sources = {{
        {"pendant", status.pendantEStop},
        {"chassis", status.chassisEStop},
        {"software", status.softwareEStop},
    }};
    for (const auto& [name, state] : sources) {
        if (state == kActivated) {
            names.append(QLatin1String(name));
        }
    }
    if (names.isEmpty()) {
        return {};
    }
    return names.size() == 1
               ? QStringLiteral("the %1 e-stop is activated").arg(names.front())
               : QStringLiteral("the %1 e-stops are activated").arg(JoinWithAnd(names));
}

QString FaultedAxes(const link::MachineStatus& status) {
    QStringList faults;
    for (std::size_t axis = 0; axis < status.axisStatus.size(); ++axis) {
        const link::AxisIndicators described = link::DescribeAxis(status.axisStatus[axis]);
        if (!described.faulted) {
            continue;
        }
        // Built from pointer and length, so the text need not end in a null character.
        const QString kind = QString::fromLatin1(
            described.faultText.data(), static_cast<qsizetype>(described.faultText.size()));
        faults.append(QStringLiteral("%1 is in fault (%2)")
                          .arg(AxesName(static_cast<std::uint8_t>(1U << axis)), kind));
    }
    return JoinWithAnd(faults);
}

} // namespace

// Bit 0 is X, bit 1 Y and bit 2 Z: mask 5 gives "X, Z". Higher bits are ignored.
QString AxesName(std::uint8_t mask) {
    static const std::array<QString, 3> kNames = {QStringLiteral("X"), QStringLiteral("Y"),
                                                  QStringLiteral("Z")};
    QStringList names;
    for (std::size_t axis = 0; axis < kNames.size(); ++axis) {
        if ((mask & (1U << axis)) != 0) {
            names.append(kNames[axis]);
        }
    }
    return names.isEmpty() ? QStringLiteral("no axis") : names.join(QStringLiteral(", "));
}

QString TravelRefusal(std::uint8_t mask, const QString& targetName,
                      const std::array<double, 3>& target, const ControllerState& state) {
    // Without valid volume data there are no limits to compare with, so no target is refused here.
    if (!state.VolumeValid()) {
        return {};
    }
    for (std::size_t axis = 0; axis < target.size(); ++axis) {
        const std::array<double, 4>& limits = state.VolumeData().millimetres[axis];
        // The two limits may come in either order: 300 and 0 give a travel of 0 to 300. Both ends
        // are allowed, so 300 passes and 300.5 is refused. The first axis outside ends the search.
        const double lowest = std::min(limits[0], limits[1]);
        const double highest = std::max(limits[0], limits[1]);
        if ((mask & (1U << axis)) == 0 || lowest == highest) {
            continue; // not moved, or no travel given for it
        }
        if (target[axis] < lowest || target[axis] > highest) {
            return QStringLiteral("%1 = %2 mm is outside the travel of %3 (%4 to %5 mm)")
                .arg(targetName, QString::number(target[axis]),
                     AxesName(static_cast<std::uint8_t>(1U << axis)), QString::number(lowest),
                     QString::number(highest));
        }
    }
    return {};
}

QString MoveBlocker(const link::MachineStatus& status) {
    if (QString estops = ActivatedEStops(status); !estops.isEmpty()) {
        return estops;
    }
    return FaultedAxes(status);
}

// Empty also when the link is down or no status has come yet, so an empty result does not prove
// that the axes can move.
QString KnownMoveBlocker(const ControllerState& state) {
    if (!state.LinkUp() || !state.HasStatus()) {
        return {};
    }
    return MoveBlocker(state.LastStatus());
}

QString StatusRefusal(const link::MachineStatus& status) {
    if (QString blocker = MoveBlocker(status); !blocker.isEmpty()) {
        return blocker;
    }
    if (static_cast<link::MachineState>(status.machineState) == link::MachineState::Idle) {
        return {};
    }
    // A state that has no text is shown by its number, so the reason is still given.
    const QString name = MachineStateText(status.machineState);
    return name.isEmpty() ? QStringLiteral("the machine is in state %1").arg(status.machineState)
                          : QStringLiteral("the machine is \"%1\"").arg(name);
}

// Never empty: when link and status explain nothing, the refusal is put down to the controller.
QString RefusalReason(const ControllerState& state) {
    if (!state.LinkUp()) {
        return QStringLiteral("no controller is connected");
    }
    if (state.HasStatus()) {
        if (QString reason = StatusRefusal(state.LastStatus()); !reason.isEmpty()) {
            return reason;
        }
    }
    return QStringLiteral("the controller refused the move");
}

} // namespace velmora::machine
