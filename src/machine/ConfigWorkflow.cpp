/*
 * Moves a configuration between the controller, the parameter store and files, and erases parts of
 * it on request. Loading, deleting and saving to a known kind of file first read the blocks from
 * the controller, and the file's kind then picks the XML or the binary path. Loads send the
 * SN/model block, the define set, the tuning set and the accessory block in that order and stop at
 * the first refusal. After a complete write the blocks are read back, and what the controller did
 * not take is listed in the result.
 */
#include "machine/ConfigWorkflow.h"

#include "config/ChangeReport.h"
#include "config/ConfigXml.h"
#include "config/ParameterCommands.h"
#include "config/ParameterStore.h"
#include "config/Record.h"
#include "config/SpiHeader.h"
#include "machine/ConfigFileRules.h"
#include "xml/XmlReader.h"

#include <algorithm>

namespace velmora::machine {

namespace {

const QString kFailedToRead = QStringLiteral("Failed to read the file");

// The part of the SN/model block a file can change: names, type, dates, flags, versions.
constexpr std::size_t kSnCompareFirst = 0x20;
// Inclusive: the compared range is 0x73 - 0x20 + 1 = 84 bytes, and sameFileContent adds 1 to form
// the end iterator.
constexpr std::size_t kSnCompareLast = 0x73;

config::SpiHeaderBlocks blocksOf(const config::ParameterSet& set) {
    return {set.snModel, set.define, set.tuning, set.accessory};
}

// Differences in the SN/model block outside the compared range do not count; the other three
// blocks must match entirely.
bool sameFileContent(const config::ParameterSet& a, const config::ParameterSet& b) {
    const auto snA = config::RecordBytes(a.snModel);
    const auto snB = config::RecordBytes(b.snModel);
    return std::equal(snA.begin() + kSnCompareFirst, snA.begin() + kSnCompareLast + 1,
                      snB.begin() + kSnCompareFirst) &&
           a.define == b.define && a.tuning == b.tuning && a.accessory == b.accessory;
}

// Reads the blocks back and lists what differs from what was written.
QString readBack(link::LinkContext& link, config::ParameterStore& store,
                 const config::ParameterSet& written) {
    // The read refreshes store.read, so written has to be a separate copy: comparing the store
    // with itself would find no difference.
    if (!store.readAllParameters(link)) {
        return QStringLiteral("The configuration could not be read back from the controller.");
    }
    return config::BuildChangeReport(written, store.read);
}

// Parses the file into store.working, then builds fresh, the set that is really sent. An
// unreadable or empty file, a declined confirmation and unchanged content all return before
// anything is sent. wrote is set just before the first write, so a later failure still tells the
// caller that the controller may have changed.
LoadResult loadXml(link::LinkContext& link, config::ParameterStore& store, const QString& path,
                   const ConfirmChanges& confirm) {
    LoadResult result;
    // Copied before the parse overwrites store.working; the change report, the serial number and
    // the unchanged check all need the earlier values.
    const config::ParameterSet old = store.working;
    xmlc::Document roots;
    if (!xmlc::ParseFile(path, roots) || roots.empty() ||
        !config::ReadConfiguration(roots, config::kAllSections, store.working).ok) {
        result.message = kFailedToRead;
        return result;
    }
    config::ParameterSet fresh = store.working;
    // A file can neither clear the engineering flag nor change the serial number: a file with
    // number 200, loaded while the store holds 100, sends 100.
    fresh.snModel.isEngineeringModel = 1;
    fresh.snModel.serialNumber = old.snModel.serialNumber;
    // Declining returns without a message, unlike the failures, which each set one.
    if (!confirm(config::BuildChangeReport(old, fresh))) {
        return result;
    }
    // With nothing to change, the load succeeds without a write or a read-back.
    if (sameFileContent(old, store.working)) {
        result.ok = true;
        return result;
    }
    result.wrote = true;
    if (!config::WriteSnModel(link, fresh.snModel)) {
        result.message = QStringLiteral("Failed to set SN Params");
        return result;
    }
    // fresh can differ from the parsed block in the flag and the serial number, so both store
    // copies take it once the controller has accepted it.
    store.read.snModel = fresh.snModel;
    store.working.snModel = fresh.snModel;
    if (!config::WriteDefineSet(link, fresh.define)) {
        result.message = QStringLiteral("Failed to set define params");
        return result;
    }
    if (!config::WriteTuningSet(link, fresh.tuning)) {
        result.message = QStringLiteral("Failed to set tuning params");
        return result;
    }
    if (!config::WriteAccessory(link, fresh.accessory)) {
        result.message = QStringLiteral("Failed to set accessory params");
        return result;
    }
    result.ok = true;
    result.notTaken = readBack(link, store, fresh);
    return result;
}

// Sends just the blocks the file holds and asks for no confirmation. A file with none of the four
// succeeds with wrote false and no read-back.
LoadResult loadBinary(link::LinkContext& link, config::ParameterStore& store, const QString& path) {
    LoadResult result;
    config::SpiHeaderBlocks blocks;
    if (!config::ReadSpiHeaderFile(path, blocks)) {
        result.message = kFailedToRead;
        return result;
    }
    // Starts from the last-read blocks, so those absent from the file are expected back unchanged.
    // With only a tuning set in the file, the report checks the new tuning against the controller
    // and the other three blocks against their earlier values.
    config::ParameterSet written = store.read;
    // Captures result by reference and returns a copy, so the value of wrote assigned below is
    // kept in a failed result.
    const auto fail = [&result](const char* text) {
        result.message = QLatin1String(text);
        return result;
    };
    result.wrote = blocks.snModel || blocks.define || blocks.tuning || blocks.accessory;
    if (blocks.snModel) {
        store.read.snModel = store.working.snModel = written.snModel = *blocks.snModel;
        if (!config::WriteSnModel(link, store.read.snModel)) {
            return fail("Failed to set SN Params");
        }
    }
    if (blocks.define) {
        store.read.define = store.working.define = written.define = *blocks.define;
    }
    if (blocks.tuning) {
        store.read.tuning = store.working.tuning = written.tuning = *blocks.tuning;
    }
    if (blocks.define && !config::WriteDefineSet(link, store.working.define)) {
        return fail("Failed to set define params");
    }
    if (blocks.tuning && !config::WriteTuningSet(link, store.working.tuning)) {
        return fail("Failed to set tuning params");
    }
    if (blocks.accessory) {
        store.read.accessory = store.working.accessory = written.accessory = *blocks.accessory;
        if (!config::WriteAccessory(link, store.read.accessory)) {
            return fail("Failed to set accessory params");
        }
    }
    result.ok = true;
    if (result.wrote) {
        result.notTaken = readBack(link, store, written);
    }
    return result;
}

} // namespace

WorkflowResult saveConfigurationToFile(link::LinkContext& link, config::ParameterStore& store,
                                       const QString& path, const QString& productVersion) {
    const ConfigFileKind kind = configFileKind(path);
    // Another kind of file counts as success, with nothing read or written.
    if (kind == ConfigFileKind::Other) {
        return {true, {}};
    }
    // The outcome is not checked, because the last-read configuration can still be saved after a
    // disconnect; store.read then supplies the earlier values.
    store.readAllParameters(link);
    QString error;
    const bool written = kind == ConfigFileKind::Xml
                             ? config::WriteConfiguration(path, config::kAllSections, store.read,
                                                          productVersion, &error)
                             : config::WriteSpiHeader(path, blocksOf(store.read), &error);
    if (!written) {
        return {false, QStringLiteral("Failed to write the file\n%1").arg(error)};
    }
    return {true, {}};
}

LoadResult loadConfigurationFromFile(link::LinkContext& link, config::ParameterStore& store,
                                     const QString& path, const ConfirmChanges& confirm) {
    // Has to come before the load, since loadBinary takes store.read as the base of its
    // comparison.
    store.readAllParameters(link);
    switch (configFileKind(path)) {
    case ConfigFileKind::Xml:
        return loadXml(link, store, path, confirm);
    case ConfigFileKind::Binary:
        return loadBinary(link, store, path);
    case ConfigFileKind::Other:
        break;
    }
    return {};
}

bool isEngineeringModel(const config::ParameterStore& store) {
    return store.working.snModel.isEngineeringModel == 1;
}

// sn refers to the working copy, so the flag and the dates change there before the block is sent.
// The && makes the block permanent only after the controller has accepted it.
bool saveAsEngineeringModel(link::LinkContext& link, config::ParameterStore& store,
                            std::uint32_t now) {
    config::SnModelParams& sn = store.working.snModel;
    sn.isEngineeringModel = 1;
    sn.setDate = now;
    sn.expireDate = 0;
    return config::WriteSnModel(link, sn) && config::StoreWrittenBlocks(link);
}

WorkflowResult deleteConfiguration(link::LinkContext& link, config::ParameterStore& store,
                                   const DeleteRequest& request) {
    store.readAllParameters(link);
    // The backup has to be complete before the first erase: a failed write returns here with the
    // controller's areas untouched. An empty path asks for no backup.
    if (!request.backupPath.isEmpty()) {
        QString error;
        if (!config::WriteSpiHeader(request.backupPath, blocksOf(store.read), &error)) {
            return {false, QStringLiteral("Failed to write the backup file; nothing was "
                                          "deleted.\n%1")
                               .arg(error)};
        }
    }
    // Failed erases do not stop the others: each area is independent on the controller.
    if (request.snModel) {
        store.eraseSnModel(link);
    }
    if (request.define) {
        store.eraseDefineSet(link);
    }
    if (request.tuning) {
        store.eraseTuningSet(link);
    }
    if (request.accessory) {
        store.eraseAccessory(link);
    }
    if (request.volume) {
        config::EraseVolumeArea(link);
    }
    if (request.user) {
        config::EraseUserArea(link);
    }
    // Erase results are not passed on; success means that a requested backup was written and the
    // chosen erases were attempted.
    return {true, {}};
}

} // namespace velmora::machine
