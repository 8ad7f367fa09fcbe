#pragma once

// The platen models the platen configurator offers and the identity each writes to the platen.

#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::machine {

inline const QString kPlatenDeviceName = QStringLiteral("Platen");

struct PlatenModel {
    const char* displayName;
    const char* key;
    int listStringId;
    int modelNameStringId;
    const char* modelName; // the model name written into the platen record
    std::uint16_t modelCode;
};

// Both models, in the order of the platen list (which shows "None" before them).
std::span<const PlatenModel> PlatenModels();

// Platen key ("A1", "B1") to its list string id.
class PlatenModelMap {
public:
    PlatenModelMap();
    std::optional<int> Find(const QString& key) const;

private:
    QHash<QString, int> ids_;
};

// The identity fields of the platen record for a platen model.
struct PlatenIdentity {
    QString deviceName;
    QString modelName;
    std::uint16_t modelCode = 0;
};

// The identity for the platen shown as displayName; nothing for "None" or an unknown text.
std::optional<PlatenIdentity> PlatenRecordFor(const QString& displayName);

} // namespace velmora::machine
