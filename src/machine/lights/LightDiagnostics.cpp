/*
 * Checks the light modules on the SPI channels against the expected classes, the known-lights
 * tables and the cameras, and writes a passing and a failing text. RunLightDiagnostics reads the
 * modules; CheckLights judges them without touching the port. All channels are decoded first,
 * since the colour and camera checks use the table entries found there. The texts come last
 * because they list the problems gathered by then.
 */
#include "machine/lights/LightDiagnostics.h"

#include "link/records/LightModuleReply.h"
#include "machine/CommandPort.h"

#include <algorithm>
#include <set>

namespace velmora::machine {

namespace {

// Per SPI channel the class of module it should carry; a value above 255 marks a channel whose
// module may be absent.
constexpr std::array<std::uint16_t, 4> kExpectedClass = {259, 2, kNoLightClass, 1};
constexpr std::uint8_t kHighestClass = 3;

// The low byte is the class: 259 is 0x103, so channel 0 expects class 3 and may be empty, while
// channels 1 and 3 must carry classes 2 and 1.
std::uint8_t ExpectedClass(std::size_t spiChannel) {
    return static_cast<std::uint8_t>(kExpectedClass[spiChannel] & 0xFFU);
}

bool MayBeAbsent(std::size_t spiChannel) {
    return kExpectedClass[spiChannel] > 0xFFU;
}

// "0x%.4X" and "0x%.2X".
QString Hex(unsigned value, int digits) {
    // Pads but does not cut: 0x1A with 4 digits gives 0x001A.
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

LightCheck Decode(const std::optional<records::LightModuleReply>& reply) {
    LightCheck check;
    if (!reply || !reply->present) {
        return check; // a failed read counts as no module
    }
    const std::uint32_t model = reply->lightModel;
    // Model 0x12340283 splits into identifier 0x1234, variant 2 and class 3; its bit 7 is set, so
    // it is no prototype.
    check.uniqueId = static_cast<std::uint16_t>(model >> 16);
    check.variant = static_cast<std::uint8_t>((model >> 8) & 0xFFU);
    check.prototype = (model & 0x80U) == 0;
    check.lightClass = static_cast<std::uint8_t>(model & 0x7FU);
    // An invalid class ends the decoding before the table lookup, so no entry or colour is filled
    // in.
    if (check.lightClass > kHighestClass) {
        check.problems.append(QStringLiteral("Invalid class identifier"));
        return check;
    }
    check.known = FindLight(CurrentGenerationLights(), check.uniqueId);
    // An earlier-generation light gets this problem but is still looked up, so its colour and
    // camera types take part in the later checks.
    if (check.known == nullptr) {
        check.problems.append(QStringLiteral("Not phase 2 light"));
        check.known = FindLight(EarlierGenerationLights(), check.uniqueId);
    }
    if (check.known != nullptr) {
        check.colour = check.known->colour;
    }
    return check;
}

void CheckPort(std::size_t spiChannel, LightCheck& check) {
    // A known light of another class sits in the wrong port; a module without a table entry counts
    // as the expected light missing, unless the channel may be empty.
    if (check.lightClass == ExpectedClass(spiChannel)) {
        check.classMatches = true;
    } else if (check.known != nullptr) {
        check.problems.append(QStringLiteral("Light is in the incorrect port"));
    } else if (!MayBeAbsent(spiChannel)) {
        check.problems.append(QStringLiteral("Expected Light is missing"));
    }
}

void CheckColours(std::array<LightCheck, 4>& channels) {
    std::set<LightColour> colours;
    for (const LightCheck& check : channels) {
        if (check.colour != LightColour::Unspecified) {
            colours.insert(check.colour);
        }
    }
    // Unspecified colours cannot clash, but once two colours are found every known light is
    // flagged, those of unspecified colour included: the set does not tell which channel is the
    // odd one.
    if (colours.size() <= 1) {
        return;
    }
    for (LightCheck& check : channels) {
        if (check.known != nullptr) {
            check.problems.append(QStringLiteral("Light color is inconsistent"));
        }
    }
}

void CheckCamera(std::uint8_t cameraType, std::array<LightCheck, 4>& channels) {
    for (LightCheck& check : channels) {
        if (check.known == nullptr) {
            continue;
        }
        // A camera type of 0, meaning no common type, has no special case: it is searched for in
        // the light's list like any other.
        const auto& types = check.known->cameraTypes;
        if (std::find(types.begin(), types.end(), cameraType) == types.end()) {
            check.problems.append(QStringLiteral("Light color is incompatible with camera type"));
        }
    }
}

QString Description(const LightCheck& check) {
    QString text = QStringLiteral(" %1\r\n").arg(DiagnosticsClassName(check.lightClass));
    if (check.lightClass == kNoLightClass) {
        return text;
    }
    text += QStringLiteral("\tUnique ID:      %1\r\n").arg(Hex(check.uniqueId, 4));
    text += QStringLiteral("\tClass ID:       %1\r\n").arg(Hex(check.lightClass, 2));
    text += QStringLiteral("\tColor:          %1\r\n").arg(LightColourName(check.colour));
    text += QStringLiteral("\tVariant:        %1\r\n").arg(Hex(check.variant, 2));
    text += QStringLiteral("\tEng. Prototype: %1\r\n")
                .arg(check.prototype ? QStringLiteral("Yes") : QStringLiteral("No"));
    return text;
}

void WriteTexts(LightDiagnosticsReport& report) {
    for (std::size_t s = 0; s < report.channels.size(); ++s) {
        const LightCheck& check = report.channels[s];
        const QString heading = QStringLiteral("SPI Channel: %1\r\n").arg(s);
        // A channel with neither a problem nor a table entry appears in neither text.
        if (!check.problems.isEmpty()) {
            report.failing += heading;
            if (!check.classMatches) {
                report.failing += QStringLiteral("Expected: %1, Found:")
                                      .arg(DiagnosticsClassName(ExpectedClass(s)));
            }
            report.failing += Description(check);
            for (const QString& problem : check.problems) {
                report.failing += QStringLiteral("  --") + problem + QStringLiteral("\r\n");
            }
            report.failing += QStringLiteral("\r\n");
        } else if (check.known != nullptr) {
            report.passing += heading + Description(check) + QStringLiteral("\r\n");
        }
    }
}

} // namespace

QString DiagnosticsClassName(std::uint8_t lightClass) {
    // The module's own class names; the diagnostics call a class out of the table "Unknown".
    constexpr std::uint8_t kLastClass = 3;
    return lightClass <= kLastClass ? records::LightClassName(lightClass)
                                    : QStringLiteral("Unknown");
}

std::uint8_t CommonCameraType(const QStringList& cameraNames) {
    std::set<std::uint8_t> types;
    for (const QString& name : cameraNames) {
        // Stops at the first empty name, so the type names must run from 1 without a gap and end
        // in an empty one.
        for (std::uint8_t type = 1; !CameraTypeName(type).isEmpty(); ++type) {
            if (CameraTypeName(type) == name) {
                types.insert(type);
            }
        }
    }
    // Two cameras of one type give that type; two types, or no recognised name, give 0.
    // Unrecognised names are passed over.
    return types.size() == 1 ? *types.begin() : 0;
}

LightDiagnosticsReport
CheckLights(const std::array<std::optional<records::LightModuleReply>, 4>& modules,
            const QStringList& cameraNames) {
    LightDiagnosticsReport report;
    for (std::size_t s = 0; s < modules.size(); ++s) {
        report.channels[s] = Decode(modules[s]);
        CheckPort(s, report.channels[s]);
    }
    CheckColours(report.channels);
    report.cameraType = CommonCameraType(cameraNames);
    CheckCamera(report.cameraType, report.channels);
    WriteTexts(report);
    return report;
}

LightDiagnosticsReport RunLightDiagnostics(CommandPort& port, const QStringList& cameraNames) {
    std::array<std::optional<records::LightModuleReply>, 4> modules;
    for (std::size_t s = 0; s < modules.size(); ++s) {
        modules[s] = port.ReadLightModule(static_cast<std::uint8_t>(s));
    }
    return CheckLights(modules, cameraNames);
}

} // namespace velmora::machine
