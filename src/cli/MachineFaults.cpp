/*
 * Turns the controller's status record into fault text, JSON and yes or no answers about motion.
 * ReadMachineStatus fetches and decodes the record; the other functions work on that copy alone
 * and send nothing, so their answers are as old as the read. Axis words are interpreted by
 * link::DescribeAxis and e-stop activation by EStopBytes, which keeps the report and the motion
 * check in agreement.
 */
#include "cli/MachineFaults.h"

#include "cli/StatusReport.h"
#include "link/AxisStatus.h"
#include "link/Commands.h"
#include "machine/estop/EStopIndicators.h"

#include <QJsonArray>
#include <array>

namespace velmora::cli {
namespace {

// The order is that of axisStatus, so one index serves both: 0 is X, 1 is Y, 2 is Z.
constexpr std::array<const char*, 3> kAxes{"X", "Y", "Z"};

// A string_view need not end in a null character, so its length is passed along.
QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

machine::EStopBytes EStops(const link::MachineStatus& s) {
    return {s.pendantEStop, s.chassisEStop, s.softwareEStop, s.estopAux};
}

QString EStopLine(const link::MachineStatus& s) {
    return QStringLiteral("pendant %1, chassis %2, software %3")
        .arg(EStopName(s.pendantEStop), EStopName(s.chassisEStop), EStopName(s.softwareEStop));
}

// An axis that is not enabled reads "inactive" whatever else its word holds. A limit is added even
// without a fault, giving "none, " followed by the limit's text.
QString AxisFaultText(std::uint16_t word) {
    const link::AxisIndicators a = link::DescribeAxis(word);
    if (!a.enabled) {
        return QStringLiteral("inactive");
    }
    QString text = a.faulted ? Text(a.faultText) : QStringLiteral("none");
    if (!a.limitText.empty()) {
        text += QStringLiteral(", ") + Text(a.limitText);
    }
    return text;
}

} // namespace

std::optional<link::MachineStatus> ReadMachineStatus(link::LinkContext& link) {
    std::array<std::uint8_t, link::kLongReplySize> reply{};
    if (!link::CMD_READ_STATUS(link, reply)) {
        return std::nullopt;
    }
    const link::MachineStatus status =
        link::DecodeMachineStatus(std::span(reply).first<link::kMachineStatusSize>());
    // The exchange can succeed while the controller refuses the request; the other fields are used
    // only when it accepted.
    if (status.status != link::kStatusAccepted) {
        return std::nullopt;
    }
    return status;
}

QString FaultsText(const link::MachineStatus& s) {
    QString text = QStringLiteral("Machine state:  %1\n").arg(MachineStateName(s.machineState));
    text += QStringLiteral("E-stops:        %1\n").arg(EStopLine(s));
    for (std::size_t i = 0; i < kAxes.size(); ++i) {
        text += QStringLiteral("%1 axis:         %2\n")
                    .arg(QLatin1String(kAxes[i]), AxisFaultText(s.axisStatus[i]));
    }
    return text;
}

// Unlike FaultsText, this gives the fault and limit of an axis that is not enabled as well, next
// to the raw status word.
QJsonObject FaultsJson(const link::MachineStatus& s) {
    QJsonArray axes;
    for (std::size_t i = 0; i < kAxes.size(); ++i) {
        const link::AxisIndicators a = link::DescribeAxis(s.axisStatus[i]);
        axes.append(QJsonObject{{QStringLiteral("name"), QLatin1String(kAxes[i])},
                                {QStringLiteral("enabled"), a.enabled},
                                {QStringLiteral("faulted"), a.faulted},
                                {QStringLiteral("fault"), Text(a.faultText)},
                                {QStringLiteral("limit"), Text(a.limitText)},
                                {QStringLiteral("axisStatus"), s.axisStatus[i]}});
    }
    const QJsonObject estops{{QStringLiteral("pendant"), EStopName(s.pendantEStop)},
                             {QStringLiteral("chassis"), EStopName(s.chassisEStop)},
                             {QStringLiteral("software"), EStopName(s.softwareEStop)}};
    return {{QStringLiteral("machineState"), s.machineState},
            {QStringLiteral("machineStateName"), MachineStateName(s.machineState)},
            {QStringLiteral("eStops"), estops},
            {QStringLiteral("eStopActivated"), EStops(s).AnyActivated()},
            {QStringLiteral("axes"), axes}};
}

// Looks at all the axes, whereas MotionBlocker looks only at the one about to move.
bool AnyFault(const link::MachineStatus& s) {
    bool faulted = EStops(s).AnyActivated();
    for (const std::uint16_t word : s.axisStatus) {
        faulted = faulted || link::DescribeAxis(word).faulted;
    }
    return faulted;
}

// The checks run in order and the first that applies gives the reason: an activated e-stop hides
// an axis fault, and a fault hides the machine state. A fault on X alone does not hold back Y
// here.
std::optional<QString> MotionBlocker(const link::MachineStatus& s, int axis) {
    if (EStops(s).AnyActivated()) {
        return QStringLiteral("an e-stop is activated (%1)").arg(EStopLine(s));
    }
    // axis must be 0 to 2; it is used as an index without a check.
    const auto a = static_cast<std::size_t>(axis);
    const link::AxisIndicators shown = link::DescribeAxis(s.axisStatus[a]);
    if (shown.faulted) {
        return QStringLiteral("the %1 axis is faulted (%2); velmora-cli faults clear clears it")
            .arg(QLatin1String(kAxes[a]), Text(shown.faultText));
    }
    const auto state = static_cast<link::MachineState>(s.machineState);
    if (state != link::MachineState::Idle && state != link::MachineState::Initialization) {
        return QStringLiteral("the machine is %1").arg(MachineStateName(s.machineState));
    }
    return std::nullopt;
}

} // namespace velmora::cli
