#pragma once

#include "config/ParameterSet.h"

#include <QString>
#include <QStringList>

namespace velmora::config {

// Names the blocks that are (chosen true) or are not (chosen false) in a selection, in the order
// SN/model, define set, tuning set, accessory.
QStringList BlockNames(const BlockSelection& blocks, bool chosen);

// "the controller's define set failed its checksum; the values were taken as they came" for the
// blocks of a read whose checksum did not match; empty when every block matched.
QString ChecksumWarning(const BlockSelection& badChecksums);

} // namespace velmora::config
