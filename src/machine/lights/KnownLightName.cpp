/*
 * Looks up the upper 16 bits of the model word for the colour, but takes the class from the word
 * itself, not from the table.
 */
#include "machine/lights/KnownLightName.h"

#include "link/records/LightModuleReply.h"
#include "machine/catalogue/LightTables.h"

namespace velmora::machine {

QString KnownLightName(std::uint32_t lightModel) {
    const auto uniqueId = static_cast<std::uint16_t>(lightModel >> 16);
    const LightEntry* known = FindLight(CurrentGenerationLights(), uniqueId);
    if (known == nullptr) {
        known = FindLight(EarlierGenerationLights(), uniqueId);
    }
    if (known == nullptr) {
        return {};
    }
    // For 0x12340081 the identifier is 0x1234 and the class 1, as the mask drops bit 7.
    const QString lightClass =
        records::LightClassName(static_cast<std::uint8_t>(lightModel & 0x7FU));
    if (known->colour == LightColour::Unspecified) {
        return lightClass;
    }
    return LightColourName(known->colour) + QLatin1Char(' ') + lightClass;
}

} // namespace velmora::machine
