#pragma once

// The light diagnostics: whether each SPI channel carries the kind of light module it should,
// whether the modules are known lights, whether their colours agree with each other and with the
// cameras attached to the PC, and the passing and failing lights as text.

#include "link/records/LightModuleReply.h"
#include "machine/catalogue/LightTables.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace velmora::machine {

class CommandPort;

// The class of a channel where no module answered (shown as "Unknown").
inline constexpr std::uint8_t kNoLightClass = 127;

// What the checks found on one SPI channel.
struct LightCheck {
    std::uint16_t uniqueId = 0;
    std::uint8_t variant = 0;
    bool prototype = false;
    std::uint8_t lightClass = kNoLightClass;
    LightColour colour = LightColour::Unspecified;
    const LightEntry* known = nullptr; // the entry in either generation's table
    bool classMatches = false;
    QStringList problems;
};

struct LightDiagnosticsReport {
    std::array<LightCheck, 4> channels;
    std::uint8_t cameraType = 0; // the type every recognised camera has, else 0
    QString passing;             // "Passing Lights"
    QString failing;             // "Failing Lights"
};

// "Generic", "Profile", "Coax", "Ringlight", else "Unknown".
QString DiagnosticsClassName(std::uint8_t lightClass);

// The camera type of the PC from the friendly names of its video capture devices: the type
// every recognised camera has, 0 when none is recognised or they differ.
std::uint8_t CommonCameraType(const QStringList& cameraNames);

// The checks over the replies of SPI channels 0 to 3 (nothing: the read failed).
LightDiagnosticsReport
CheckLights(const std::array<std::optional<records::LightModuleReply>, 4>& modules,
            const QStringList& cameraNames);
// Reads the four modules through port, then checks them.
LightDiagnosticsReport RunLightDiagnostics(CommandPort& port, const QStringList& cameraNames);

} // namespace velmora::machine
