#pragma once

#include "machine/configuration/ConfigWorkflow.h"

#include <QString>
#include <array>

namespace velmora::machine {

// The Delete Configuration Files dialog's check boxes, in the order the areas are erased.
enum class DeleteArea { SnModel, AxisDefine, AxisTuning, Accessory, Volume, User };
inline constexpr std::size_t kDeleteAreaCount = 6;

// What the confirmed dialog asks for: the checked areas, and the backup path as typed with
// ".spiheader" added when it has another ending (nothing typed: no backup).
DeleteRequest DeleteRequestFrom(const std::array<bool, kDeleteAreaCount>& checked,
                                const QString& typedBackupPath);

} // namespace velmora::machine
