#pragma once

// Chooses the loop gains for a fitted model: the stiffest position loop whose velocity loop and
// position loop both keep the preset's margins on the model, with the velocity loop at least
// four times as fast as the position loop around it. The velocity loop's integrator
// corner sits at a fifth of its bandwidth and its filter well above it; the position loop's
// integrator at a tenth of its own; the feed-forwards give the command's velocity in full and
// the current its acceleration needs on the fitted mass.

#include "machine/autotune/LoopModel.h"
#include "machine/autotune/StabilityMargins.h"

#include <QString>
#include <optional>

namespace velmora::machine::autotune {

// Every preset keeps at least 45 degrees of phase margin, 6 dB of gain margin and a closed-loop
// peak of 3 dB on both loops; Gentle keeps more and is slower, Stiff uses all of it.
enum class TunePreset : std::uint8_t { Gentle, Standard, Stiff };

MarginLimits LimitsOf(TunePreset preset);
// "gentle", "standard", "stiff" and back.
QString PresetName(TunePreset preset);
std::optional<TunePreset> PresetNamed(const QString& name);

struct Design {
    TunedGains gains;
    Margins velocity;
    Margins position;
};

// None when no gains on the search grid keep the margins (a model with a resonance too near the
// loops for any of them).
std::optional<Design> DesignGains(const PlantModel& model, TunePreset preset);

// The margins of gains on a model, both loops.
Design Evaluate(const PlantModel& model, const TunedGains& gains);

} // namespace velmora::machine::autotune
