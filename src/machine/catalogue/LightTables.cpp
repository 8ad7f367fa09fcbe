/*
 * Looks up light modules in two fixed tables and turns their colours and camera types into text. A
 * caller passes one of the two spans to FindLight with a module's identifier, then gives the
 * entry's fields to the name functions. The tables are constants, so the spans and the entries
 * found in them stay valid for the whole run.
 */
#include "machine/catalogue/LightTables.h"

#include <algorithm>

namespace velmora::machine {

namespace {

using C = LightColour;

constexpr std::array<LightEntry, 7> kCurrent{{
    {0x9294, C::Red, {1, 0, 0}},
    {0x9298, C::White, {2, 0, 0}},
    {0x92C4, C::Red, {1, 0, 0}},
    {0x92C8, C::White, {2, 0, 0}},
    {0x9240, C::Unspecified, {1, 2, 0}},
    {0x9243, C::Unspecified, {1, 2, 0}},
    {0x9283, C::Unspecified, {1, 2, 0}},
}};

// No identifier is in both tables, so the order in which they are searched does not change the
// entry found.
constexpr std::array<LightEntry, 4> kEarlier{{
    {0x9094, C::Unspecified, {1, 2, 0}},
    {0x9190, C::Green, {1, 0, 0}},
    {0x91C0, C::Green, {1, 0, 0}},
    {0x9148, C::Green, {1, 0, 0}},
}};

} // namespace

std::span<const LightEntry> CurrentGenerationLights() {
    return kCurrent;
}

std::span<const LightEntry> EarlierGenerationLights() {
    return kEarlier;
}

const LightEntry* FindLight(std::span<const LightEntry> table, std::uint16_t uniqueId) {
    const auto found = std::find_if(table.begin(), table.end(), [uniqueId](const LightEntry& e) {
        return e.uniqueId == uniqueId;
    });
    // The pointer leads into the table itself, not to a copy, so it lives as long as the storage
    // behind the span.
    return found == table.end() ? nullptr : &*found;
}

QString LightColourName(LightColour colour) {
    switch (colour) {
    case LightColour::Unspecified:
        return QStringLiteral("Unspecified");
    case LightColour::White:
        return QStringLiteral("White");
    case LightColour::Red:
        return QStringLiteral("Red");
    case LightColour::Green:
        return QStringLiteral("Green");
    }
    // Reached only for a value outside the enumeration, such as 4 cast to LightColour.
    return QStringLiteral("Error");
}

QString CameraTypeName(std::uint8_t cameraType) {
    switch (cameraType) {
    case 1:
        return QStringLiteral("DMK 33UX265");
    case 2:
        return QStringLiteral("DFK 33UX265");
    // An unused camera slot holds 0 and so gives an empty name.
    default:
        return {};
    }
}

} // namespace velmora::machine
