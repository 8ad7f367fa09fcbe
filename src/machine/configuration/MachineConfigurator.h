#pragma once

#include "config/ParameterSet.h"
#include "machine/configuration/MachineIdentityForm.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

class CommandPort;
struct MachineModel;

// The model chosen in the machine list as the configurator needs it.
struct ModelChoice {
    QString name;            // empty for "None"
    bool hasBuiltIn = false; // the catalogue carries a configuration for the model
    std::optional<config::ParameterSet> builtIn; // that configuration, when it could be read
};

// model is null for "None"; the built-in configuration is read here, once.
ModelChoice ChoiceFor(const MachineModel* model);

// What choosing a model puts in the configurator's fields.
struct BuiltInIdentity {
    QString machineName;
    QString modelName;
    QString modelType;
};
std::optional<BuiltInIdentity> IdentityOf(const ModelChoice& choice);

struct ConfigureResult {
    bool ok = false;
    QString message; // for the user when not empty
};

// Writes the identity (and, for a model with a built-in configuration, that configuration) into
// the controller. A model whose built-in configuration cannot be read fails with a message and
// sends nothing. The SN/model copies of the store hold the new identity afterwards. The fields
// must already have passed identityFieldsAcceptable.
ConfigureResult ConfigureMachine(CommandPort& port, config::ParameterStore& store,
                                 const ModelChoice& choice, const MachineIdentityForm& form,
                                 ConfigureMode mode, std::uint32_t now);

} // namespace velmora::machine
