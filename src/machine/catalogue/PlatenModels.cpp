/*
 * Holds the platen models in one constant table and serves two separate lookups, from key to list
 * string id through the map and from display name to the identity to write through
 * PlatenRecordFor.
 */
#include "machine/catalogue/PlatenModels.h"

#include <array>

namespace velmora::machine {

namespace {

// The model code repeats the key: 0xA1 for key A1, 0xB1 for key B1.
constexpr std::array<PlatenModel, 2> kPlatens{{
    {"PB-A", "A1", 8038, 8040, "PB-A Platen", 0x00A1},
    {"PB-B", "B1", 8039, 8041, "PB-B Platen", 0x00B1},
}};

} // namespace

std::span<const PlatenModel> PlatenModels() {
    return kPlatens;
}

PlatenModelMap::PlatenModelMap() {
    for (const auto& platen : kPlatens) {
        ids_.insert(QString::fromLatin1(platen.key), platen.listStringId);
    }
}

// Only keys are in the map: "A1" gives 8038, but the display name "PB-A" gives nothing.
std::optional<int> PlatenModelMap::Find(const QString& key) const {
    const auto found = ids_.constFind(key);
    return found == ids_.constEnd() ? std::nullopt : std::optional(found.value());
}

std::optional<PlatenIdentity> PlatenRecordFor(const QString& displayName) {
    for (const auto& platen : kPlatens) {
        // The match is exact and case-sensitive. "PB-A" gives the device name "Platen", the model
        // name "PB-A Platen" and the code 0x00A1.
        if (displayName == QLatin1String(platen.displayName)) {
            return PlatenIdentity{kPlatenDeviceName, QString::fromLatin1(platen.modelName),
                                  platen.modelCode};
        }
    }
    return std::nullopt;
}

} // namespace velmora::machine
