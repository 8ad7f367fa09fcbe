/*
 * Writes a machine's identity, and where the model has one its built-in configuration, to the
 * controller. The model's display name leads to a stored XML document, which is parsed into a
 * complete ParameterSet. configureMachine puts the typed identity over that set and sends it block
 * by block; without a set it reads the controller's own SN/model block and changes only the
 * identity. Both paths copy the identity into the store.
 */
#include "machine/MachineConfigurator.h"

#include "config/ConfigXml.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "link/Commands.h"
#include "machine/catalogue/MachineModels.h"
#include "xml/XmlReader.h"

namespace velmora::machine {

namespace {

// Puts the typed identity into block; false when Model Type is not a decimal number.
bool applyIdentity(config::SnModelParams& block, const MachineIdentityForm& form,
                   std::uint32_t now) {
    // Parsed before block is touched. A name that does not fit can still leave block partly
    // changed, so callers drop it on false.
    const std::optional<std::uint32_t> modelType = parseModelType(form.modelType);
    if (!modelType || !config::SetNameText(block.serialNumber, form.serialNumber) ||
        !config::SetNameText(block.machineName, form.machineName) ||
        !config::SetNameText(block.modelName, form.modelName)) {
        return false;
    }
    block.modelType = *modelType;
    block.setDate = now;
    return true;
}

// Updates the read and the working copy together so that they agree; the store's other blocks are
// left alone.
void keepIdentity(config::ParameterStore& store, const config::SnModelParams& block) {
    store.read.snModel = block;
    store.working.snModel = block;
}

} // namespace

std::optional<config::ParameterSet> builtInConfiguration(const MachineModel& model) {
    const std::optional<int> id = FindBuiltInConfiguration(QString::fromUtf8(model.displayName));
    if (!id) {
        return std::nullopt;
    }
    const std::optional<QByteArray> document = LoadBuiltInConfiguration(*id);
    xmlc::Document roots;
    if (!document || !xmlc::ParseText(*document, roots)) {
        return std::nullopt;
    }
    config::ParameterSet set;
    // A document that reads only in part is refused as a whole, so defaults are never mixed into a
    // configuration.
    if (!config::ReadConfiguration(roots, config::kAllSections, set).ok) {
        return std::nullopt;
    }
    return set;
}

// Loads the full configuration for three texts, so a model offers an identity only if its
// configuration can be read.
std::optional<BuiltInIdentity> builtInIdentity(const MachineModel& model) {
    const auto set = builtInConfiguration(model);
    if (!set) {
        return std::nullopt;
    }
    return BuiltInIdentity{config::NameText(set->snModel.machineName),
                           config::NameText(set->snModel.modelName),
                           QString::number(set->snModel.modelType)};
}

bool configureMachine(link::LinkContext& link, config::ParameterStore& store,
                      const MachineModel* model, const MachineIdentityForm& form,
                      ConfigureMode mode, std::uint32_t now) {
    // A null model and a model whose configuration cannot be loaded both take the identity-only
    // path below.
    if (const auto set = model != nullptr ? builtInConfiguration(*model) : std::nullopt) {
        config::ParameterSet blocks = *set;
        if (!applyIdentity(blocks.snModel, form, now)) {
            return false;
        }
        keepIdentity(store, blocks.snModel);
        // The first refused write ends the chain, so the blocks after it are not sent and nothing
        // is stored in flash.
        if (!config::WriteSnModel(link, blocks.snModel) ||
            !config::WriteTuningSet(link, blocks.tuning) ||
            !config::WriteDefineSet(link, blocks.define) ||
            !config::WriteAccessory(link, blocks.accessory)) {
            return false;
        }
        return mode != ConfigureMode::Permanently || config::StoreWrittenBlocks(link);
    }
    // Without a built-in configuration only the identity changes, and it is kept at once.
    config::SnModelParams block;
    // The block is read first so that its fields outside the identity go back with the
    // controller's own values.
    if (!config::ReadSnModel(link, block) || !applyIdentity(block, form, now) ||
        !config::WriteSnModel(link, block)) {
        return false;
    }
    keepIdentity(store, block);
    return link::CMD_FLASH_SN_MODEL(link);
}

} // namespace velmora::machine
