/*
 * Holds the table of known component tags and answers questions about them by a linear search
 * through it. The nesting check and the display names both go through FindComponentTag, so a new
 * tag needs its row here before it is recognised. The table has static storage, so the pointers
 * and the span handed out stay valid.
 */
#include "firmware/ComponentTags.h"

#include "link/records/LightModuleReply.h"

#include <algorithm>
#include <array>

namespace velmora::firmware {

namespace {

constexpr auto kElevenBlanks = "           ";

// The size is fixed at 18: removing a row without lowering it would leave a zeroed row with a null
// displayName. Tags must be unique, since the search stops at the first match.
constexpr std::array<ComponentTagInfo, 18> kTable{{
    {tags::kP2LB, true, true, "P2LB Pkg"},
    {tags::kLbImage, false, false, "--P2-LB"},
    {tags::kBOOT, false, false, "--P2-Boot"},
    {tags::kAPPL, false, true, "--P2-LB-App"},
    {tags::kFPGA, false, true, "--P2-LB-FPGA"},
    {tags::kUSER, false, false, "P2-User"},
    {tags::kPDSP, false, false, "P2-ZB"},
    {tags::kPFPG, false, false, "P2-ZB-FPGA"},
    {tags::kPLAT, false, false, "P2-Platen"},
    {tags::kLITE, false, false, "Light"},
    {tags::kCONF, false, true, "--P2-CONF"},
    {tags::kSNMO, false, true, "--P2-SN"},
    {tags::kDEFI, false, true, "--P2-Define"},
    {tags::kTUNE, false, true, "--P2-Tuning"},
    {tags::kACCE, false, true, "--P2-Acc"},
    {tags::kVOLU, false, true, "--P2-Volume"},
    {tags::kP1LB, false, true, kElevenBlanks},
    {tags::kP1BP, false, false, kElevenBlanks},
}};

} // namespace

std::span<const ComponentTagInfo> ComponentTagTable() {
    return kTable;
}

const ComponentTagInfo* FindComponentTag(std::uint32_t tag) {
    const auto* found = std::find_if(kTable.begin(), kTable.end(),
                                     [tag](const ComponentTagInfo& row) { return row.tag == tag; });
    return found == kTable.end() ? nullptr : found;
}

QString NestingError(std::uint32_t container, std::uint32_t child) {
    const ComponentTagInfo* info = FindComponentTag(child);
    // An unknown child tag also yields an empty text, so an empty answer does not prove that the
    // tag is known.
    if (child != tags::kLITE && (info == nullptr || !info->container)) {
        return {};
    }
    // Both texts are passed in one arg() call, so a "%2" that happens to stand in a tag's own text
    // is not replaced.
    return QStringLiteral("a %1 cannot stand inside a %2").arg(TagText(child), TagText(container));
}

QString TagText(std::uint32_t tag) {
    QString text;
    // The lowest byte is the first character: 0x424C3250 gives 0x50, 0x32, 0x4C, 0x42, which reads
    // "P2LB". A byte of 0x0A is written as "\x0a".
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const auto c = static_cast<char16_t>((tag >> shift) & 0xFFU);
        if (c >= 0x20 && c < 0x7F) {
            text += QChar(c);
        } else {
            text += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c), 2, 16, QChar(u'0'));
        }
    }
    return text;
}

QString ComponentDisplayName(std::uint32_t tag, std::uint32_t identifier) {
    const ComponentTagInfo* info = FindComponentTag(tag);
    if (info == nullptr) {
        return QString::fromLatin1(kElevenBlanks);
    }
    if (tag == tags::kLITE) {
        // Only the low seven bits choose the class, so identifiers 0x83 and 0x03 get the same
        // name.
        return QStringLiteral("Light (") +
               records::LightClassName(static_cast<std::uint8_t>(identifier & 0x7FU)) + u')';
    }
    return QString::fromLatin1(info->displayName);
}

} // namespace velmora::firmware
