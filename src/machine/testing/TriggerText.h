#pragma once

#include <QString>
#include <array>
#include <cstdint>

namespace velmora::machine {

inline constexpr std::size_t kTriggerSourceCount = 31;

// The trigger sources by their index, "CAM1_IN1" to "ENC2".
const std::array<const char*, kTriggerSourceCount>& TriggerSourceNames();

// The sources of a trigger record's source mask, each followed by one blank; "None" for an empty
// mask. Bits 0 and 1 are the routed LB <-- ZB inputs: they name the source selected for channel
// 1 or 2 (the lowest set bit 0 to 8 of its input selection word), or nothing when none is.
// Bits 2 to 25 name sources 7 to 30.
QString TriggerSourceText(std::uint32_t sourceMask, std::uint16_t channel1Input,
                          std::uint16_t channel2Input);

// The controller's trigger time (nanoseconds) as "(seconds, nanoseconds)", the nanoseconds in
// nine digits.
QString TriggerTimeText(std::uint64_t nanoseconds);

// The trigger position in linear encoder counts, "(x, y, z)".
QString TriggerPositionText(const std::array<std::int32_t, 3>& counts);

} // namespace velmora::machine
