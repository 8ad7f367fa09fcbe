#pragma once

// The controller requests that read, write and erase the parameter blocks. Writes wrap the
// payload they are given in its envelope (version, checksum). Each returns true only when the
// controller accepted the request.

#include "config/ParameterSet.h"
#include "link/Commands.h"
#include "link/LinkContext.h"

namespace velmora::config {

// Reads take the payload from the reply as it is. When checksumOk is given it tells whether the
// checksum in the controller's envelope matches the payload, so a damaged block can be pointed
// out to the user; the payload is taken either way.
bool ReadSnModel(link::LinkContext& link, SnModelParams& params, bool* checksumOk = nullptr);
bool ReadDefineSet(link::LinkContext& link, AxisDefineSet& set, bool* checksumOk = nullptr);
bool ReadTuningSet(link::LinkContext& link, AxisTuningSet& set, bool* checksumOk = nullptr);
bool ReadAccessory(link::LinkContext& link, AccessoryParams& params, bool* checksumOk = nullptr);

// status, when given, gets the controller's answer (link/Commands.h).
bool WriteSnModel(link::LinkContext& link, const SnModelParams& params,
                  link::ReplyStatus* status = nullptr);
bool WriteDefineSet(link::LinkContext& link, const AxisDefineSet& set,
                    link::ReplyStatus* status = nullptr);
bool WriteTuningSet(link::LinkContext& link, const AxisTuningSet& set,
                    link::ReplyStatus* status = nullptr);
bool WriteAccessory(link::LinkContext& link, const AccessoryParams& params,
                    link::ReplyStatus* status = nullptr);

bool EraseSnModel(link::LinkContext& link);
bool EraseDefineSet(link::LinkContext& link);
bool EraseTuningSet(link::LinkContext& link);
bool EraseAccessory(link::LinkContext& link);
bool EraseVolumeArea(link::LinkContext& link);
bool EraseUserArea(link::LinkContext& link);

// Makes the written blocks permanent (after a complete configurator write).
bool StoreWrittenBlocks(link::LinkContext& link);

// Has the controller reload its stored configuration.
bool ReloadConfiguration(link::LinkContext& link);

} // namespace velmora::config
