#include "machine/configuration/ConfigWorkflow.h"

#include "config/ChangeReport.h"
#include "config/ConfigTransfer.h"
#include "config/ConfigXml.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "config/SpiHeader.h"
#include "machine/configuration/ConfigFileRules.h"
#include "xml/XmlReader.h"

#include <QFileInfo>

namespace velmora::machine {

namespace {

const QString kFailedToRead = QStringLiteral("Failed to read the file");

config::SpiHeaderBlocks BlocksOf(const config::ParameterSet& set) {
    return {set.snModel, set.define, set.tuning, set.accessory};
}

// Reads the blocks back and lists what differs from what was written.
QString ReadBack(link::LinkContext& link, config::ParameterStore& store,
                 const config::ParameterSet& written) {
    if (!store.ReadAllParameters(link)) {
        return QStringLiteral("The configuration could not be read back from the controller.");
    }
    return config::BuildChangeReport(written, store.read);
}

// Writes a planned load and reads it back; the write order and messages are the store's.
LoadResult WriteAndCheck(link::LinkContext& link, config::ParameterStore& store,
                         const config::LoadPlan& plan) {
    LoadResult result;
    result.wrote = true;
    const config::TransferOutcome outcome = config::WritePlan(link, store, plan);
    if (!outcome.ok) {
        result.message = outcome.message;
        return result;
    }
    result.ok = true;
    result.notTaken = ReadBack(link, store, plan.after);
    return result;
}

LoadResult LoadXml(link::LinkContext& link, config::ParameterStore& store, const QString& path,
                   const ConfirmChanges& confirm) {
    LoadResult result;
    xmlc::Document roots;
    config::LoadPlan plan;
    if (!xmlc::ParseFile(path, roots) || roots.empty() ||
        !config::PlanXmlLoad(store, roots, plan).ok) {
        result.message = kFailedToRead;
        return result;
    }
    if (!confirm(plan.report)) {
        return result;
    }
    if (plan.unchanged) {
        result.ok = true;
        return result;
    }
    return WriteAndCheck(link, store, plan);
}

LoadResult LoadBinary(link::LinkContext& link, config::ParameterStore& store, const QString& path) {
    config::SpiHeaderBlocks blocks;
    if (!config::ReadSpiHeaderFile(path, blocks)) {
        return {false, false, kFailedToRead, {}};
    }
    const config::LoadPlan plan = config::PlanSpiHeaderLoad(store, blocks);
    const auto& chosen = plan.blocks;
    if (!chosen.snModel && !chosen.define && !chosen.tuning && !chosen.accessory) {
        return {true, false, {}, {}};
    }
    return WriteAndCheck(link, store, plan);
}

} // namespace

WorkflowResult SaveConfigurationToFile(link::LinkContext& link, config::ParameterStore& store,
                                       const QString& path, const QString& productVersion) {
    const ConfigFileKind kind = KindOfConfigFile(path);
    if (kind == ConfigFileKind::Other) {
        return {false, QStringLiteral("Nothing was saved to \"%1\".\nChoose a file name that "
                                      "ends in .configxml (XML configuration) or .spiheader "
                                      "(binary configuration).")
                           .arg(QFileInfo(path).fileName())};
    }
    store.ReadAllParameters(link);
    QString error;
    const bool written = kind == ConfigFileKind::Xml
                             ? config::WriteConfiguration(path, config::kAllSections, store.read,
                                                          productVersion, &error)
                             : config::WriteSpiHeader(path, BlocksOf(store.read), &error);
    if (!written) {
        return {false, QStringLiteral("Failed to write the file\n%1").arg(error)};
    }
    return {true, {}};
}

LoadResult LoadConfigurationFromFile(link::LinkContext& link, config::ParameterStore& store,
                                     const QString& path, const ConfirmChanges& confirm) {
    store.ReadAllParameters(link);
    switch (KindOfConfigFile(path)) {
    case ConfigFileKind::Xml:
        return LoadXml(link, store, path, confirm);
    case ConfigFileKind::Binary:
        return LoadBinary(link, store, path);
    case ConfigFileKind::Other:
        break;
    }
    return {};
}

bool IsEngineeringModel(const config::ParameterStore& store) {
    return store.working.snModel.isEngineeringModel == 1;
}

bool SaveAsEngineeringModel(link::LinkContext& link, config::ParameterStore& store,
                            std::uint32_t now) {
    config::SnModelParams& sn = store.working.snModel;
    sn.isEngineeringModel = 1;
    sn.setDate = now;
    sn.expireDate = 0;
    return config::WriteSnModel(link, sn) && config::StoreWrittenBlocks(link);
}

WorkflowResult DeleteConfiguration(link::LinkContext& link, config::ParameterStore& store,
                                   const DeleteRequest& request) {
    store.ReadAllParameters(link);
    if (!request.backupPath.isEmpty()) {
        QString error;
        if (!config::WriteSpiHeader(request.backupPath, BlocksOf(store.read), &error)) {
            return {false, QStringLiteral("Failed to write the backup file; nothing was "
                                          "deleted.\n%1")
                               .arg(error)};
        }
    }
    // Failed erases do not stop the others: each area is independent on the controller.
    if (request.snModel) {
        store.EraseSnModel(link);
    }
    if (request.define) {
        store.EraseDefineSet(link);
    }
    if (request.tuning) {
        store.EraseTuningSet(link);
    }
    if (request.accessory) {
        store.EraseAccessory(link);
    }
    if (request.volume) {
        config::EraseVolumeArea(link);
    }
    if (request.user) {
        config::EraseUserArea(link);
    }
    return {true, {}};
}

} // namespace velmora::machine
