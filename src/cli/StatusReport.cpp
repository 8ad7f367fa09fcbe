/*
 * Renders one decoded machine status as a labelled block, a single line or a JSON object. Each
 * form walks the axes by index 0 to 2, so the axis names, the status arrays and the caller's
 * resolutions have to share the order X, Y, Z. The forms take axis and machine state wording from
 * the same helpers, so they agree with one another. A state code without a name is shown with its
 * number rather than dropped.
 */
#include "cli/StatusReport.h"

#include "link/AxisStatus.h"

#include <QJsonArray>

namespace velmora::cli {
namespace {
constexpr std::array<const char*, 3> kAxes{"X", "Y", "Z"};

// A resolution of 0 means unknown, so no length can be derived and the raw count is printed with
// its own unit: 1500 gives "1500 counts".
QString Mm(std::int32_t counts, std::uint32_t resolution) {
    return resolution == 0
               ? QStringLiteral("%1 counts").arg(counts)
               : QStringLiteral("%1 mm").arg(link::CountsToMm(counts, resolution), 0, 'f', 4);
}

// An axis that is not enabled reads "inactive" whatever else its word says. For an enabled one a
// fault outranks moving, and moving outranks settled.
QString AxisState(std::uint16_t word) {
    const link::AxisIndicators a = link::DescribeAxis(word);
    if (!a.enabled) {
        return QStringLiteral("inactive");
    }
    QString text = a.faulted   ? QString::fromLatin1(a.faultText.data(),
                                                     static_cast<qsizetype>(a.faultText.size()))
                   : a.moving  ? QStringLiteral("Moving")
                   : a.settled ? QStringLiteral("Settled")
                               : QStringLiteral("Enabled");
    // The limit is added to whichever state was chosen, so a moving axis can read "Moving, "
    // followed by the limit text.
    if (!a.limitText.empty()) {
        text += QStringLiteral(", ") +
                QString::fromLatin1(a.limitText.data(), static_cast<qsizetype>(a.limitText.size()));
    }
    return text;
}
} // namespace

// Named codes run from 1 to 6, so 0 reads "Unknown (0)"; in EStopName 0 is a named code.
QString MachineStateName(std::uint8_t state) {
    switch (state) {
    case 1:
        return QStringLiteral("Unconfigured");
    case 2:
        return QStringLiteral("Initialization");
    case 3:
        return QStringLiteral("Finding Volume");
    case 4:
        return QStringLiteral("Idle");
    case 5:
        return QStringLiteral("In Fault");
    case 6:
        return QStringLiteral("Asleep");
    default:
        return QStringLiteral("Unknown (%1)").arg(state);
    }
}

QString EStopName(std::uint8_t state) {
    switch (state) {
    case 0:
        return QStringLiteral("inactive");
    case 1:
        return QStringLiteral("ACTIVATED");
    case 2:
        return QStringLiteral("released");
    default:
        return QStringLiteral("unknown (%1)").arg(state);
    }
}

QString StatusText(const link::MachineStatus& s, const Resolutions& res) {
    QString text;
    text += QStringLiteral("Machine state:  %1\n").arg(MachineStateName(s.machineState));
    text +=
        QStringLiteral("E-stops:        pendant %1, chassis %2, software %3\n")
            .arg(EStopName(s.pendantEStop), EStopName(s.chassisEStop), EStopName(s.softwareEStop));
    for (std::size_t i = 0; i < 3; ++i) {
        // The raw word follows the state, padded to four hex digits (42 prints as 0x002a), because
        // the state text hides bits, for example those of an inactive axis.
        text += QStringLiteral("Axis %1:         %2, %3 mm/s, %4 A, %5 (0x%6)\n")
                    .arg(QLatin1String(kAxes[i]), Mm(s.positionCounts[i], res[i]))
                    .arg(static_cast<double>(s.velocity[i]), 0, 'f', 3)
                    .arg(static_cast<double>(s.motorCurrent[i]), 0, 'f', 3)
                    .arg(AxisState(s.axisStatus[i]))
                    .arg(s.axisStatus[i], 4, 16, QLatin1Char('0'));
    }
    text +=
        QStringLiteral("Temperature:    %1 C\n").arg(static_cast<double>(s.temperature), 0, 'f', 2);
    text +=
        QStringLiteral("Probe signals:  0x%1\n").arg(s.probeInterfaceBits, 2, 16, QLatin1Char('0'));
    // Just the low byte of the pendant word is shown, so 0x0103 prints as 0x03. It is printed even
    // beside "no data".
    text += QStringLiteral("Pendant:        %1, buttons 0x%2\n")
                .arg(s.PendantDataValid() ? QStringLiteral("connected") : QStringLiteral("no data"))
                .arg(s.pendantWord & 0xFFU, 2, 16, QLatin1Char('0'));
    text += QStringLiteral("Zoom:           state %1, %2 rad\n")
                .arg(s.zoomState)
                .arg(static_cast<double>(s.zoomFeedback[0]), 0, 'f', 3);
    text += QStringLiteral("Triggers:       %1\n").arg(s.triggerCount);
    text += QStringLiteral("Upgrade state:  %1\n").arg(s.upgradeState);
    return text;
}

// Ends without a newline, unlike StatusText, so the caller separates the lines. The e-stops are
// bare codes in the order pendant, chassis, software: 0/0/2 is inactive, inactive, released.
QString StatusLine(const link::MachineStatus& s, const Resolutions& res) {
    QString line = MachineStateName(s.machineState);
    for (std::size_t i = 0; i < 3; ++i) {
        line += QStringLiteral("  %1 %2 [%3]")
                    .arg(QLatin1String(kAxes[i]), Mm(s.positionCounts[i], res[i]),
                         AxisState(s.axisStatus[i]));
    }
    line += QStringLiteral("  e-stops %1/%2/%3")
                .arg(s.pendantEStop)
                .arg(s.chassisEStop)
                .arg(s.softwareEStop);
    return line;
}

QJsonObject StatusJson(const link::MachineStatus& s, const Resolutions& res) {
    QJsonArray axes;
    for (std::size_t i = 0; i < 3; ++i) {
        QJsonObject axis{{QStringLiteral("name"), QLatin1String(kAxes[i])},
                         {QStringLiteral("positionCounts"), s.positionCounts[i]},
                         {QStringLiteral("velocity"), static_cast<double>(s.velocity[i])},
                         {QStringLiteral("motorCurrent"), static_cast<double>(s.motorCurrent[i])},
                         {QStringLiteral("axisStatus"), s.axisStatus[i]},
                         {QStringLiteral("state"), AxisState(s.axisStatus[i])}};
        // The key is left out when the resolution is unknown, so a consumer has to test for it;
        // positionCounts is there either way.
        if (res[i] != 0) {
            axis.insert(QStringLiteral("positionMm"),
                        link::CountsToMm(s.positionCounts[i], res[i]));
        }
        axes.append(axis);
    }
    // The pendant word goes out whole here, not cut to its low byte. The trigger count goes
    // through qint64, which has room for values above 2147483647.
    return {{QStringLiteral("machineState"), s.machineState},
            {QStringLiteral("machineStateName"), MachineStateName(s.machineState)},
            {QStringLiteral("pendantEStop"), s.pendantEStop},
            {QStringLiteral("chassisEStop"), s.chassisEStop},
            {QStringLiteral("softwareEStop"), s.softwareEStop},
            {QStringLiteral("calibrationPresent"), s.CalibrationPresent()},
            {QStringLiteral("volumeKnown"), s.VolumeKnown()},
            {QStringLiteral("configBusy"), s.configBusy != 0},
            {QStringLiteral("probeInterfaceBits"), s.probeInterfaceBits},
            {QStringLiteral("pendantWord"), s.pendantWord},
            {QStringLiteral("temperature"), static_cast<double>(s.temperature)},
            {QStringLiteral("axes"), axes},
            {QStringLiteral("zoomState"), s.zoomState},
            {QStringLiteral("platenStatus"), s.platenStatus},
            {QStringLiteral("platenFaults"), s.platenFaults},
            {QStringLiteral("triggerCount"), static_cast<qint64>(s.triggerCount)},
            {QStringLiteral("upgradeState"), s.upgradeState}};
}

} // namespace velmora::cli
