#pragma once

// What a simulated controller holds when it leaves the factory: a plausible parameter set (a
// three-axis machine with 0.5 µm linear scales and well-damped servo gains), firmware versions,
// the light modules on their usual SPI channels and the zoom-motor parameters.

#include "config/AccessoryParams.h"
#include "config/AxisDefineParams.h"
#include "config/AxisTuningParams.h"
#include "config/Record.h"
#include "config/SnModelParams.h"
#include "link/records/LightModuleReply.h"
#include "link/records/VersionRecord.h"
#include "link/records/ZoomParams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::sim {

config::SnModelParams FactorySnModel();
config::AxisSet<config::AxisDefineParams> FactoryDefineSet();
config::AxisSet<config::AxisTuningParams> FactoryTuningSet();
config::AccessoryParams FactoryAccessory();

// The wrapped (envelope + payload) bytes of a record or set, as the controller stores them.
std::vector<std::uint8_t> WrapSnModel(const config::SnModelParams& params);
std::vector<std::uint8_t> WrapDefineSet(const config::AxisSet<config::AxisDefineParams>& set);
std::vector<std::uint8_t> WrapTuningSet(const config::AxisSet<config::AxisTuningParams>& set);
std::vector<std::uint8_t> WrapAccessory(const config::AccessoryParams& params);

records::VersionRecord FactoryVersions();

// Light models: unique identifier in bits 31-16, variant 15-8, bit 7 set for a released module,
// class in bits 6-0.
enum class LightClass : std::uint8_t { Generic = 0, Profile = 1, Coax = 2, Ringlight = 3 };
std::uint32_t LightModel(std::uint16_t uniqueId, std::uint8_t variant, LightClass lightClass);
records::LightModuleReply MakeLightModule(std::uint32_t lightModel, std::uint32_t channels);
// Ringlight on channel 0, coax on 1, nothing on 2, profile on 3.
std::array<std::optional<records::LightModuleReply>, 4> FactoryLights();

records::ZoomParams FactoryZoomParams();

} // namespace velmora::sim
