#pragma once

#include <QString>
#include <cstdint>

namespace velmora::machine {

// What a light module's model word names when its unique identifier is in the known-lights
// tables (current generation first): its colour, unless unspecified, and its class, as in
// "Red Ringlight" or "Coax". Empty for a light the tables do not know.
QString KnownLightName(std::uint32_t lightModel);

} // namespace velmora::machine
