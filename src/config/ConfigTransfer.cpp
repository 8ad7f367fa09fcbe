/*
 * Carries a configuration file's values to the controller in three steps: plan, write, read back.
 * A plan function first changes the store's working copies and records the blocks before and after
 * with their report. WritePlan then sends plan.after, not the store's copies, and FieldsNotTaken
 * reads the same blocks again and compares them with plan.after. The LoadPlan ties the steps
 * together, so both later steps need the same one.
 */
#include "config/ConfigTransfer.h"

#include "config/ChangeReport.h"
#include "config/FieldText.h"
#include "config/ParameterCommands.h"

#include <algorithm>
#include <functional>

namespace velmora::config {
namespace {

// SN/model bytes compared before writing: machineName up to the parameter-set version.
constexpr std::size_t kSnComparedFrom = 0x20;
// Exclusive end. 0x74 is 116, the SN/model payload size, so the comparison covers the 84 bytes
// from 0x20 to the end of the record.
constexpr std::size_t kSnComparedTo = 0x74;

// A block that is not selected counts as the same, so it cannot make a plan look changed.
bool SameForWriting(const ParameterSet& a, const ParameterSet& b, const BlockSelection& blocks) {
    const auto snA = RecordBytes(a.snModel);
    const auto snB = RecordBytes(b.snModel);
    const bool snSame = std::equal(snA.begin() + kSnComparedFrom, snA.begin() + kSnComparedTo,
                                   snB.begin() + kSnComparedFrom);
    return (!blocks.snModel || snSame) && (!blocks.define || a.define == b.define) &&
           (!blocks.tuning || a.tuning == b.tuning) &&
           (!blocks.accessory || a.accessory == b.accessory);
}

template <class R>
void AddDifferences(QStringList& names, const QString& where, const R& written, const R& read) {
    for (const FieldInfo<R>& field : R::Fields()) {
        // Text is compared, so a value read back with a difference that the text does not show is
        // not named.
        if (FieldText(field, written) != FieldText(field, read)) {
            names << QStringLiteral("%1 %2").arg(
                where, QLatin1String(field.name.data(), static_cast<qsizetype>(field.name.size())));
        }
    }
}

// An empty status means that no answer came, and the text says so in place of a number.
QString RefusalText(const char* message, const link::ReplyStatus& status) {
    return status
               ? QStringLiteral("%1 (controller status %2)")
                     .arg(QLatin1String(message))
                     .arg(*status)
               : QStringLiteral("%1 (no answer from the controller)").arg(QLatin1String(message));
}

QString AxisName(std::size_t axis) {
    return QStringLiteral("%1-axis").arg(QLatin1Char("xyz"[axis]));
}

} // namespace

ConfigReadResult PlanXmlLoad(ParameterStore& store, const xmlc::Document& roots, LoadPlan& plan) {
    plan = LoadPlan{};
    plan.before = store.working;
    // ReadConfiguration assigns store.working as its last step, so the early return below leaves
    // it untouched.
    const ConfigReadResult result = ReadConfiguration(roots, kAllSections, store.working);
    if (!result.ok) {
        return result;
    }
    plan.after = store.working;
    plan.after.snModel.isEngineeringModel = 1;
    // ReadConfiguration empties the serial number when it reads the SN/model section, so the
    // machine's own is put back from before.
    plan.after.snModel.serialNumber = plan.before.snModel.serialNumber;
    plan.blocks = {true, true, true, true};
    plan.report = BuildChangeReport(plan.before, plan.after);
    // Compares store.working instead of plan.after, so the engineering mark set above does not
    // count as a change.
    plan.unchanged = SameForWriting(plan.before, store.working, plan.blocks);
    return result;
}

LoadPlan PlanSpiHeaderLoad(ParameterStore& store, const SpiHeaderBlocks& file) {
    LoadPlan plan;
    plan.before = store.working;
    if (file.snModel) {
        // Both copies take the file's block, whereas PlanXmlLoad leaves store.read alone.
        store.read.snModel = store.working.snModel = *file.snModel;
    }
    if (file.define) {
        store.read.define = store.working.define = *file.define;
    }
    if (file.tuning) {
        store.read.tuning = store.working.tuning = *file.tuning;
    }
    if (file.accessory) {
        store.read.accessory = store.working.accessory = *file.accessory;
    }
    plan.after = store.working;
    plan.blocks = {file.snModel.has_value(), file.define.has_value(), file.tuning.has_value(),
                   file.accessory.has_value()};
    plan.writeEveryBlock = true;
    plan.report = BuildChangeReport(plan.before, plan.after);
    // SameForWriting skips the first 32 bytes of the SN/model block. A binary file can bring a new
    // serial number, so here the whole record is compared as well.
    plan.unchanged = SameForWriting(plan.before, plan.after, plan.blocks) &&
                     (!plan.blocks.snModel || plan.before.snModel == plan.after.snModel);
    return plan;
}

TransferOutcome WritePlan(link::LinkContext& link, ParameterStore& store, const LoadPlan& plan) {
    struct BlockWrite {
        bool planned;
        const char* message;
        std::function<bool(link::ReplyStatus*)> write;
    };
    const ParameterSet& after = plan.after;
    // The table order is the sending order. The lambdas refer to after, link and store, so the
    // table must not outlive this call.
    const BlockWrite writes[] = {
        {plan.blocks.snModel, "Failed to set SN Params",
         [&](link::ReplyStatus* s) {
             if (!WriteSnModel(link, after.snModel, s)) {
                 return false;
             }
             // After PlanXmlLoad the working copy still has an emptied serial number, so it takes
             // the block as sent, once the write has succeeded.
             store.read.snModel = store.working.snModel = after.snModel;
             return true;
         }},
        {plan.blocks.define, "Failed to set define params",
         [&](link::ReplyStatus* s) { return WriteDefineSet(link, after.define, s); }},
        {plan.blocks.tuning, "Failed to set tuning params",
         [&](link::ReplyStatus* s) { return WriteTuningSet(link, after.tuning, s); }},
        {plan.blocks.accessory, "Failed to set accessory params",
         [&](link::ReplyStatus* s) { return WriteAccessory(link, after.accessory, s); }},
    };
    TransferOutcome outcome;
    for (const BlockWrite& w : writes) {
        link::ReplyStatus status;
        if (!w.planned || w.write(&status)) {
            continue;
        }
        outcome.ok = false;
        outcome.refusals << RefusalText(w.message, status);
        // Stopping here leaves the later blocks unsent but does not undo the earlier ones.
        if (!plan.writeEveryBlock) {
            outcome.message = QString::fromLatin1(w.message);
            return outcome;
        }
    }
    outcome.message = outcome.refusals.join(QLatin1Char('\n'));
    return outcome;
}

QStringList FieldsNotTaken(link::LinkContext& link, const LoadPlan& plan) {
    QStringList names;
    const ParameterSet& written = plan.after;
    if (plan.blocks.snModel) {
        // Each block is read into a local, so the check leaves the store as it is.
        SnModelParams read;
        if (ReadSnModel(link, read)) {
            AddDifferences(names, QStringLiteral("sn-model"), written.snModel, read);
        } else {
            // A failed read gives one entry, and the check goes on with the next block.
            names << QStringLiteral("sn-model (not readable)");
        }
    }
    if (plan.blocks.define) {
        AxisDefineSet read;
        if (ReadDefineSet(link, read)) {
            for (std::size_t axis = 0; axis < read.size(); ++axis) {
                AddDifferences(names, AxisName(axis), written.define[axis], read[axis]);
            }
        } else {
            names << QStringLiteral("define set (not readable)");
        }
    }
    if (plan.blocks.tuning) {
        AxisTuningSet read;
        if (ReadTuningSet(link, read)) {
            for (std::size_t axis = 0; axis < read.size(); ++axis) {
                AddDifferences(names, AxisName(axis), written.tuning[axis], read[axis]);
            }
        } else {
            names << QStringLiteral("tuning set (not readable)");
        }
    }
    if (plan.blocks.accessory) {
        AccessoryParams read;
        if (ReadAccessory(link, read)) {
            AddDifferences(names, QStringLiteral("general"), written.accessory, read);
        } else {
            names << QStringLiteral("accessory (not readable)");
        }
    }
    return names;
}

} // namespace velmora::config
