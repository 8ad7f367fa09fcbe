#pragma once

#include "config/ParameterSet.h"
#include "machine/MachineIdentityForm.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace velmora::link {
class LinkContext;
}
namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

struct MachineModel;

// The built-in configuration of a catalogued model, read completely; nothing for a model
// without one or a document that does not read.
std::optional<config::ParameterSet> builtInConfiguration(const MachineModel& model);

// What choosing a model puts in the configurator's fields.
struct BuiltInIdentity {
    QString machineName;
    QString modelName;
    QString modelType;
};
std::optional<BuiltInIdentity> builtInIdentity(const MachineModel& model);

// Writes the identity (and, for a model with a built-in configuration, that configuration) into
// the controller; model is null for "None". The SN/model copies of the store hold the new
// identity afterwards. True when every write was accepted; the fields must already have passed
// identityFieldsAcceptable.
bool configureMachine(link::LinkContext& link, config::ParameterStore& store,
                      const MachineModel* model, const MachineIdentityForm& form,
                      ConfigureMode mode, std::uint32_t now);

} // namespace velmora::machine
