#pragma once

// The binary configuration file (.spiheader): the parameter blocks in their controller
// envelopes, each behind a chunk header (four-letter tag, u32 length). No file header, no
// trailer; a "CONF" chunk header ends the reading.

#include "config/ParameterSet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace velmora::config {

// The blocks a file holds. Writing: the blocks given. Reading: the blocks whose chunk was read
// completely with the listed version and a matching checksum.
struct SpiHeaderBlocks {
    std::optional<SnModelParams> snModel;
    std::optional<AxisDefineSet> define;
    std::optional<AxisTuningSet> tuning;
    std::optional<AccessoryParams> accessory;
};

// Chunks in the order "SNMO", "DEFI", "TUNE", "ACCE"; the SN/model padding and the accessory's
// reserved bytes 0x18 to 0x5B are zeroed before the checksum. A complete file is 1200 bytes.
QByteArray BuildSpiHeader(const SpiHeaderBlocks& blocks);

// Writes the file in one step; false, with a message in error when given, when it cannot be
// written (an existing file is then left as it was).
bool WriteSpiHeader(const QString& path, const SpiHeaderBlocks& blocks, QString* error = nullptr);

// A chunk whose tag is unknown or whose length is not the one listed for its tag is skipped by
// its length. Reading stops at "CONF", at a header cut short, or at a chunk cut short (that
// block is then not valid). A later chunk with the same tag replaces an earlier one.
SpiHeaderBlocks ReadSpiHeader(QByteArrayView bytes);

inline const QString kNoValidBlockError = QStringLiteral("no valid configuration block");

// False, with a message in error when given, when the file cannot be read (only regular files
// of at most 1 MiB are) or holds no valid block at all (the message is then kNoValidBlockError).
bool ReadSpiHeaderFile(const QString& path, SpiHeaderBlocks& blocks, QString* error = nullptr);

} // namespace velmora::config
