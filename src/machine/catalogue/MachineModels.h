#pragma once

// The machine models the tool knows, each with the built-in configuration that puts a new or
// repaired controller into service (a .configxml document compiled into the program).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <span>

namespace velmora::machine {

struct MachineModel {
    const char* displayName;
    int listStringId;    // the entry's text in the machine list
    int configurationId; // the built-in configuration
};

// All models, in the order of the machine list (which shows "None" before them).
std::span<const MachineModel> MachineModels();

// Display name as an 8-bit string to configuration id; exact and case-sensitive.
class MachineModelMap {
public:
    MachineModelMap();
    std::optional<int> Find(const QByteArray& displayName) const;

private:
    QHash<QByteArray, int> ids_;
};

// The built-in configuration of the model shown as displayName, or nothing (also for "None").
std::optional<int> FindBuiltInConfiguration(const QString& displayName);

// The .configxml document of configuration id, or nothing for an unknown id.
std::optional<QByteArray> LoadBuiltInConfiguration(int configurationId);

} // namespace velmora::machine
