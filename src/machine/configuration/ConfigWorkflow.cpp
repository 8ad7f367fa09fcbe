/*
 * Moves the controller's parameter blocks to and from files, makes them permanent and erases them.
 * Save, load, store and delete each ask for a read into the ParameterStore before they act on the
 * blocks. The store's read copy stands for what the controller holds, while StoreConfiguration
 * edits the working copy. A load first becomes a LoadPlan, which WriteAndCheck writes and then
 * compares with a new read. Outcomes return as values with text, and questions go out through the
 * callbacks, so the steps run without any UI.
 */
#include "machine/configuration/ConfigWorkflow.h"

#include "config/BlockNames.h"
#include "config/ChangeReport.h"
#include "config/ConfigTransfer.h"
#include "config/ConfigXml.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "config/SpiHeader.h"
#include "machine/CommandPort.h"
#include "machine/configuration/ConfigFileRules.h"
#include "xml/XmlReader.h"

#include <QFileInfo>
#include <QStringList>
#include <functional>

namespace velmora::machine {

namespace {

const QString kFailedToRead = QStringLiteral("Failed to read the file");

// The values are matched by position, so their order must follow the members of SpiHeaderBlocks.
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
    // Set before the outcome is known, because a plan that fails part way may already have changed
    // blocks on the controller. A result with wrote true and ok false therefore means that the
    // controller may hold a mix of old and new blocks.
    result.wrote = true;
    const config::TransferOutcome outcome = config::WritePlan(link, store, plan);
    if (!outcome.ok) {
        result.message = outcome.message;
        return result;
    }
    result.ok = true;
    // The comparison needs plan.after, the state the plan aimed at, because the read-back replaces
    // store.read. Differences, and also a failed read-back, go only into notTaken; ok stays true
    // since the writes themselves were accepted.
    result.notTaken = ReadBack(link, store, plan.after);
    return result;
}

LoadResult LoadXml(link::LinkContext& link, config::ParameterStore& store, const QString& path,
                   const ConfirmChanges& confirm) {
    LoadResult result;
    xmlc::Document roots;
    config::LoadPlan plan;
    // The tests stop at the first failure, so PlanXmlLoad runs only on a parsed file with at least
    // one root. All three failures give the same message, and nothing has been written yet.
    if (!xmlc::ParseFile(path, roots) || roots.empty() ||
        !config::PlanXmlLoad(store, roots, plan).ok) {
        result.message = kFailedToRead;
        return result;
    }
    // Asked before the test for an unchanged plan, so the user also gets to see that a file brings
    // no changes.
    if (!confirm(plan.report)) {
        // A refusal by the user leaves ok and wrote false and the message empty, which sets it
        // apart from a file that could not be read.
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
    // With no block chosen there is nothing to write. That counts as success with wrote false, the
    // same result as an XML file without changes.
    if (!chosen.snModel && !chosen.define && !chosen.tuning && !chosen.accessory) {
        return {true, false, {}, {}};
    }
    return WriteAndCheck(link, store, plan);
}

} // namespace

WorkflowResult SaveConfigurationToFile(link::LinkContext& link, config::ParameterStore& store,
                                       const QString& path, const QString& productVersion) {
    const ConfigFileKind kind = KindOfConfigFile(path);
    // Checked before the controller is read, so a name with another ending costs no transfer.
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
    // The blocks are saved as read, as the controller holds them; the user learns which of
    // them did not match their checksums.
    if (const QString warning = config::ChecksumWarning(store.badChecksums); !warning.isEmpty()) {
        return {true, QStringLiteral("The file was saved, but %1.").arg(warning)};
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
    // Another ending gives the default result: not ok, nothing written and no message, the same as
    // a declined confirmation.
    return {};
}

bool IsEngineeringModel(const config::ParameterStore& store) {
    // Only the value 1 counts, so both 0 and an erased 0xFF make StoreConfiguration ask its
    // question.
    return store.working.snModel.isEngineeringModel == 1;
}

StoreOutcome StoreConfiguration(CommandPort& port, config::ParameterStore& store, std::uint32_t now,
                                const ConfirmStore& confirm) {
    if (!port.ReadAllParameters()) {
        return StoreOutcome::NotRead;
    }
    if (!IsEngineeringModel(store) && !confirm(kEngineeringModelQuestion)) {
        return StoreOutcome::Declined;
    }
    // This is a reference, so the marks set below go straight into store.working and stay there
    // even if the write is refused.
    config::SnModelParams& sn = store.working.snModel;
    sn.isEngineeringModel = 1;
    sn.setDate = now;
    sn.expireDate = 0;
    if (!port.WriteSnModel(sn)) {
        return StoreOutcome::Refused;
    }
    // The read copy follows only once the controller has taken the block; set earlier, it would
    // claim a state the controller does not have.
    store.read.snModel = sn;
    // The store command must come after the identity write, because it makes permanent what the
    // controller runs on at that moment. If it is refused, the new identity has been written but
    // will not have been stored, and the outcome is Refused as for a failed write.
    return port.StoreWrittenBlocks() ? StoreOutcome::Stored : StoreOutcome::Refused;
}

QString StoreFailureText(StoreOutcome outcome) {
    switch (outcome) {
    case StoreOutcome::NotRead:
        return QStringLiteral("The configuration could not be read from the controller; nothing "
                              "was stored.");
    case StoreOutcome::Refused:
        return QStringLiteral("The controller did not take the command; the configuration is "
                              "not stored.");
    case StoreOutcome::Stored:
    case StoreOutcome::Declined:
        break;
    }
    return {};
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
    // Failed erases do not stop the others: each area is independent on the controller. The
    // ones the controller refused are named.
    QStringList refused;
    // The && skips the erase of an area that was not asked for. If define and user are wanted and
    // both are refused, the message ends in "define set, user area".
    const auto erase = [&refused](bool wanted, const char* name, const std::function<bool()>& run) {
        if (wanted && !run()) {
            refused << QString::fromLatin1(name);
        }
    };
    erase(request.snModel, "SN/model", [&] { return store.EraseSnModel(link); });
    erase(request.define, "define set", [&] { return store.EraseDefineSet(link); });
    erase(request.tuning, "tuning set", [&] { return store.EraseTuningSet(link); });
    erase(request.accessory, "accessory", [&] { return store.EraseAccessory(link); });
    // The backup is built from the four blocks erased above, so the volume and user areas are not
    // in it and cannot be restored from it.
    erase(request.volume, "volume area", [&] { return config::EraseVolumeArea(link); });
    erase(request.user, "user area", [&] { return config::EraseUserArea(link); });
    if (!refused.isEmpty()) {
        return {false, QStringLiteral("The controller did not erase: %1.")
                           .arg(refused.join(QStringLiteral(", ")))};
    }
    return {true, {}};
}

} // namespace velmora::machine
