#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::machine {

// The machine configurator's text fields as typed.
struct MachineIdentityForm {
    QString serialNumber;
    QString machineName;
    QString modelName;
    QString modelType;
};

enum class ConfigureMode { Permanently, Temporarily };

// The identity texts fit their 16-unit fields with the terminator; a permanent configuration
// needs a serial number.
bool IdentityFieldsAcceptable(const MachineIdentityForm& form, ConfigureMode mode);

// Model Type is decimal digits only; an empty field is 0. Nothing for anything else or a value
// beyond 32 bits.
std::optional<std::uint32_t> ParseModelType(const QString& text);

} // namespace velmora::machine
