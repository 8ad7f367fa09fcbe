#pragma once

// The platen's status and fault words of the machine status, bit by bit, with their labels.

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <cstdint>

namespace velmora::machine {

inline constexpr std::array<const char*, 6> kPlatenStatusLabels = {
    "Closed", "Opened", "Settled", "Standby", "Operational", "Param Update"};
inline constexpr std::array<const char*, 8> kPlatenFaultLabels = {
    "In Fault", "Master", "Limit", "Stall", "Comms", "Edges", "OvCur", "UnConfig"};

inline bool BitSet(std::uint16_t word, std::size_t bit) {
    return ((word >> bit) & 1U) != 0;
}

// The platen's faults in words: "Platen fault: Limit, Stall"; "Platen fault" when only the
// summary bit ("In Fault") is set; empty without a fault.
inline QString PlatenFaultText(std::uint16_t faults) {
    QStringList names;
    for (std::size_t bit = 1; bit < kPlatenFaultLabels.size(); ++bit) {
        if (BitSet(faults, bit)) {
            names.append(QLatin1String(kPlatenFaultLabels[bit]));
        }
    }
    if (names.isEmpty()) {
        return BitSet(faults, 0) ? QStringLiteral("Platen fault") : QString();
    }
    return QStringLiteral("Platen fault: ") + names.join(QStringLiteral(", "));
}

} // namespace velmora::machine
