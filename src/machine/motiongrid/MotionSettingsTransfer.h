#pragma once

// How the Motion Control Settings dialog meets the parameter store and the controller: what it
// opens with and what OK writes.

#include "machine/CommandPort.h"
#include "machine/motiongrid/MotionSettingsForm.h"

#include <QString>
#include <optional>

namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

struct MotionSettingsOpening {
    MotionSettings baseline;
    MotionSettings current;
};

// Reads every block from the controller (the store follows what was read), then: when
// takeBaseline (the first opening in a Tuning view's life) the store's working define, tuning
// and accessory copies become its default copies. The baseline comes from the default copies,
// the current values from the working copies. A failed read opens with what the store held.
MotionSettingsOpening OpenMotionSettings(config::ParameterStore& store, CommandPort& commands,
                                         bool takeBaseline);

// What the controller took of an apply.
struct MotionSettingsApplied {
    bool tuning = true;
    bool define = true;
    bool accessory = true;
    bool AllTaken() const { return tuning && define && accessory; }
};

// OK: when the form is modified, its current sets become the store's working and read copies,
// then the tuning set, the define set and the accessory block are written in that order (each
// is written whatever became of the one before); an unmodified form writes nothing (none). A
// block the controller did not take gets its previous read copy back, so that the read copy
// keeps saying what the controller holds; the working copy keeps the edited values.
std::optional<MotionSettingsApplied> ApplyMotionSettings(const MotionSettingsForm& form,
                                                         config::ParameterStore& store,
                                                         CommandPort& commands);

// The warning after an apply; empty when the controller took every block.
QString ApplyFailureText(const MotionSettingsApplied& applied);

} // namespace velmora::machine
