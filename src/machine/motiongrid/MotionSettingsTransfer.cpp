/*
 * Carries the motion settings from the parameter store to the dialog and back. OpenMotionSettings
 * hands out copies, so edits stay in the form until ApplyMotionSettings puts them in the store and
 * writes them through the port. ApplyFailureText then words the per-block results for the user.
 */
#include "machine/motiongrid/MotionSettingsTransfer.h"

#include "config/ParameterStore.h"

#include <QStringList>

namespace velmora::machine {

MotionSettingsOpening OpenMotionSettings(config::ParameterStore& store, CommandPort& commands,
                                         bool takeBaseline) {
    // Comes first so that the copies below are taken from the store as this read leaves it.
    commands.ReadAllParameters();
    // With takeBaseline the two returned blocks start out equal; otherwise the earlier defaults
    // remain the baseline.
    if (takeBaseline) {
        store.defaults.define = store.working.define;
        store.defaults.tuning = store.working.tuning;
        store.defaults.accessory = store.working.accessory;
    }
    return {{store.defaults.define, store.defaults.tuning, store.defaults.accessory},
            {store.working.define, store.working.tuning, store.working.accessory}};
}

std::optional<MotionSettingsApplied> ApplyMotionSettings(const MotionSettingsForm& form,
                                                         config::ParameterStore& store,
                                                         CommandPort& commands) {
    if (!form.Modified()) {
        // No value means nothing was written, which differs from a result whose three writes
        // failed.
        return std::nullopt;
    }
    const MotionSettings& current = form.Current();
    // Must be copied before the assignments below, which overwrite the values needed to undo a
    // failed write.
    const config::ParameterSet before = store.read;
    store.working.define = store.read.define = current.define;
    store.working.tuning = store.read.tuning = current.tuning;
    store.working.accessory = store.read.accessory = current.accessory;

    MotionSettingsApplied applied;
    // The three writes do not depend on each other: a failed one does not stop the next.
    applied.tuning = commands.WriteTuningSet(store.read.tuning);
    applied.define = commands.WriteDefineSet(store.read.define);
    applied.accessory = commands.WriteAccessory(store.read.accessory);
    // Only the read set is rolled back, block by block. If just the define write fails,
    // read.define returns to its old values while working.define keeps the edit.
    if (!applied.tuning) {
        store.read.tuning = before.tuning;
    }
    if (!applied.define) {
        store.read.define = before.define;
    }
    if (!applied.accessory) {
        store.read.accessory = before.accessory;
    }
    return applied;
}

QString ApplyFailureText(const MotionSettingsApplied& applied) {
    QStringList blocks;
    if (!applied.tuning) {
        blocks << QStringLiteral("the tuning parameters");
    }
    if (!applied.define) {
        blocks << QStringLiteral("the axis definitions");
    }
    if (!applied.accessory) {
        blocks << QStringLiteral("the accessory parameters");
    }
    // An empty text tells the caller that all three blocks were accepted.
    if (blocks.isEmpty()) {
        return {};
    }
    return QStringLiteral("The controller did not take %1. It keeps its previous values of "
                          "them; the edited values are kept in this tool until the "
                          "parameters are read again.")
        .arg(blocks.join(QStringLiteral(", ")));
}

} // namespace velmora::machine
