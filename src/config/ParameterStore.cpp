/*
 * Keeps the tool's parameter copies in step with the controller. A full read fills the read copy
 * block by block, passes it on to the working copy and collects the checksum results; an erase
 * resets both copies first and then sends the request. The default copy is not touched here.
 */
#include "config/ParameterStore.h"

#include "config/ParameterCommands.h"

namespace velmora::config {

AxisDefineParams DefineEraseBaseline() {
    AxisDefineParams baseline;
    baseline.uiPWMDutyMax = 50;
    return baseline;
}

AxisTuningParams TuningEraseBaseline() {
    AxisTuningParams baseline;
    baseline.uiLPFFreq = 1;
    return baseline;
}

bool ParameterStore::ReadAllParameters(link::LinkContext& link) {
    // Starting at true keeps a block that was refused or never reached from being listed with a
    // bad checksum.
    bool tuningOk = true;
    bool defineOk = true;
    bool accessoryOk = true;
    bool snModelOk = true;
    badChecksums = {};
    const auto noteChecksums = [&] {
        badChecksums = {!snModelOk, !defineOk, !tuningOk, !accessoryOk};
    };
    // Both axis sets must arrive before either working set changes: if only the define read is
    // refused, read.tuning is already new while working.tuning keeps its old values.
    if (!ReadTuningSet(link, read.tuning, &tuningOk) ||
        !ReadDefineSet(link, read.define, &defineOk)) {
        noteChecksums();
        return false;
    }
    working.define = read.define;
    working.tuning = read.tuning;
    if (!ReadAccessory(link, read.accessory, &accessoryOk)) {
        noteChecksums();
        return false;
    }
    working.accessory = read.accessory;
    const bool snRead = ReadSnModel(link, read.snModel, &snModelOk);
    noteChecksums();
    if (!snRead) {
        return false;
    }
    working.snModel = read.snModel;
    return true;
}

bool ParameterStore::EraseSnModel(link::LinkContext& link) {
    read.snModel = working.snModel = SnModelParams{};
    // The config:: prefix is needed, because the bare name would find this member function and
    // call it again.
    return config::EraseSnModel(link);
}

bool ParameterStore::EraseDefineSet(link::LinkContext& link) {
    read.define.fill(DefineEraseBaseline());
    working.define = read.define;
    return config::EraseDefineSet(link);
}

bool ParameterStore::EraseTuningSet(link::LinkContext& link) {
    read.tuning.fill(TuningEraseBaseline());
    working.tuning = read.tuning;
    return config::EraseTuningSet(link);
}

bool ParameterStore::EraseAccessory(link::LinkContext& link) {
    read.accessory = working.accessory = AccessoryParams{};
    return config::EraseAccessory(link);
}

} // namespace velmora::config
