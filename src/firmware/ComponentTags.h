#pragma once

// The component tags a package may hold. A tag outside this table makes the package unreadable.

#include "firmware/PackageFormat.h"

#include <QString>
#include <cstdint>
#include <span>

namespace velmora::firmware {

namespace tags {
inline constexpr std::uint32_t kP2LB = TagValue('P', '2', 'L', 'B');
inline constexpr std::uint32_t kLbImage = kPackageMagic;
inline constexpr std::uint32_t kBOOT = TagValue('B', 'O', 'O', 'T');
inline constexpr std::uint32_t kAPPL = TagValue('A', 'P', 'P', 'L');
inline constexpr std::uint32_t kFPGA = TagValue('F', 'P', 'G', 'A');
inline constexpr std::uint32_t kUSER = TagValue('U', 'S', 'E', 'R');
inline constexpr std::uint32_t kPDSP = TagValue('P', 'D', 'S', 'P');
inline constexpr std::uint32_t kPFPG = TagValue('P', 'F', 'P', 'G');
inline constexpr std::uint32_t kPLAT = TagValue('P', 'L', 'A', 'T');
inline constexpr std::uint32_t kLITE = TagValue('L', 'I', 'T', 'E');
inline constexpr std::uint32_t kCONF = TagValue('C', 'O', 'N', 'F');
inline constexpr std::uint32_t kSNMO = TagValue('S', 'N', 'M', 'O');
inline constexpr std::uint32_t kDEFI = TagValue('D', 'E', 'F', 'I');
inline constexpr std::uint32_t kTUNE = TagValue('T', 'U', 'N', 'E');
inline constexpr std::uint32_t kACCE = TagValue('A', 'C', 'C', 'E');
inline constexpr std::uint32_t kVOLU = TagValue('V', 'O', 'L', 'U');
inline constexpr std::uint32_t kP1LB = TagValue('P', '1', 'L', 'B');
inline constexpr std::uint32_t kP1BP = TagValue('P', '1', 'B', 'P');
} // namespace tags

struct ComponentTagInfo {
    std::uint32_t tag;
    bool container; // payload is a sequence of components that fills it
    bool reboots;   // the controller restarts after receiving it
    const char* displayName;
};

std::span<const ComponentTagInfo> ComponentTagTable();

// The table row of tag, or nullptr for a tag the package format does not know.
const ComponentTagInfo* FindComponentTag(std::uint32_t tag);

// Why a component tagged child cannot stand inside the container tagged container, or an empty
// text when it can. The LB package holds the LB's own images; a light module image or another
// container inside it is a packaging mistake the controller would not expect.
QString NestingError(std::uint32_t container, std::uint32_t child);

// The tag as text: its four characters, a character that is not printable ASCII as "\xNN".
QString TagText(std::uint32_t tag);

// The name shown for a component: the table's display name; for "LITE" "Light (class)" with the
// class taken from identifier & 0x7F.
QString ComponentDisplayName(std::uint32_t tag, std::uint32_t identifier);

} // namespace velmora::firmware
