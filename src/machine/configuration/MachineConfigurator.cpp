/*
 * Turns a chosen model and the typed identity into writes to the controller. ChoiceFor runs first
 * and loads the model's built-in configuration; IdentityOf and ConfigureMachine then work from
 * that same choice. With a built-in configuration, the typed identity goes into a copy of it and
 * the whole copy is sent. Without one, the controller's own SN/model block is read, changed and
 * written back.
 */
#include "machine/configuration/MachineConfigurator.h"

#include "config/ConfigXml.h"
#include "config/ParameterStore.h"
#include "machine/CommandPort.h"
#include "machine/catalogue/MachineModels.h"
#include "xml/XmlReader.h"

namespace velmora::machine {

namespace {

// Puts the typed identity into block; false when Model Type is not a decimal number.
bool ApplyIdentity(config::SnModelParams& block, const MachineIdentityForm& form,
                   std::uint32_t now) {
    const std::optional<std::uint32_t> modelType = ParseModelType(form.modelType);
    // The names are set one after another, so a refused one can leave block partly changed;
    // callers drop their copy when this returns false.
    if (!modelType || !config::SetNameText(block.serialNumber, form.serialNumber) ||
        !config::SetNameText(block.machineName, form.machineName) ||
        !config::SetNameText(block.modelName, form.modelName)) {
        return false;
    }
    block.modelType = *modelType;
    block.setDate = now;
    return true;
}

// Both copies change together, so neither keeps the previous identity.
void KeepIdentity(config::ParameterStore& store, const config::SnModelParams& block) {
    store.read.snModel = block;
    store.working.snModel = block;
}

// An unavailable document, malformed XML and a section that fails to read all give nothing, so a
// partly filled set never reaches a caller.
std::optional<config::ParameterSet> ReadBuiltIn(int id) {
    const std::optional<QByteArray> document = LoadBuiltInConfiguration(id);
    xmlc::Document roots;
    if (!document || !xmlc::ParseText(*document, roots)) {
        return std::nullopt;
    }
    config::ParameterSet set;
    if (!config::ReadConfiguration(roots, config::kAllSections, set).ok) {
        return std::nullopt;
    }
    return set;
}

ConfigureResult WriteWithBuiltIn(CommandPort& port, config::ParameterStore& store,
                                 const ModelChoice& choice, const MachineIdentityForm& form,
                                 ConfigureMode mode, std::uint32_t now) {
    if (!choice.builtIn) {
        return {false, QStringLiteral("The built-in configuration of %1 cannot be read; nothing "
                                      "was written to the controller.")
                           .arg(choice.name)};
    }
    // Working on a copy leaves choice as it was loaded; only the SN/model block takes typed
    // values.
    config::ParameterSet blocks = *choice.builtIn;
    if (!ApplyIdentity(blocks.snModel, form, now)) {
        return {};
    }
    KeepIdentity(store, blocks.snModel);
    // The chain stops at the first write that fails, and the blocks after it are not sent.
    if (!port.WriteSnModel(blocks.snModel) || !port.WriteTuningSet(blocks.tuning) ||
        !port.WriteDefineSet(blocks.define) || !port.WriteAccessory(blocks.accessory)) {
        return {};
    }
    // A temporary configuration is done once the writes succeed; a permanent one also needs the
    // store command to succeed.
    return {mode != ConfigureMode::Permanently || port.StoreWrittenBlocks(), {}};
}

} // namespace

ModelChoice ChoiceFor(const MachineModel* model) {
    ModelChoice choice;
    if (model == nullptr) {
        return choice;
    }
    choice.name = QString::fromUtf8(model->displayName);
    const std::optional<int> id = FindBuiltInConfiguration(choice.name);
    // Set from the catalogue id alone, even if the read below fails. ConfigureMachine can then
    // report the unreadable configuration instead of taking the identity-only path.
    choice.hasBuiltIn = id.has_value();
    if (id) {
        choice.builtIn = ReadBuiltIn(*id);
    }
    return choice;
}

std::optional<BuiltInIdentity> IdentityOf(const ModelChoice& choice) {
    if (!choice.builtIn) {
        return std::nullopt;
    }
    const config::SnModelParams& sn = choice.builtIn->snModel;
    return BuiltInIdentity{config::NameText(sn.machineName), config::NameText(sn.modelName),
                           QString::number(sn.modelType)};
}

ConfigureResult ConfigureMachine(CommandPort& port, config::ParameterStore& store,
                                 const ModelChoice& choice, const MachineIdentityForm& form,
                                 ConfigureMode mode, std::uint32_t now) {
    if (choice.hasBuiltIn) {
        return WriteWithBuiltIn(port, store, choice, form, mode, now);
    }
    // Without a built-in configuration only the identity changes, and it is kept at once.
    std::optional<config::SnModelParams> block = port.ReadSnModel();
    // The order matters: without a block read from the controller and an accepted identity,
    // nothing is written. Starting from the controller's block keeps the values the form does not
    // carry.
    if (!block || !ApplyIdentity(*block, form, now) || !port.WriteSnModel(*block)) {
        return {};
    }
    KeepIdentity(store, *block);
    return {port.StoreSnModel(), {}};
}

} // namespace velmora::machine
