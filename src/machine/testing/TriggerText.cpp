/*
 * Turns the raw numbers of a trigger record into display text. The source mask is resolved through
 * one name table: its two lowest bits go through the channels' input selection words, the others
 * map to the table by a fixed offset.
 */
#include "machine/testing/TriggerText.h"

#include <optional>

namespace velmora::machine {

namespace {

constexpr unsigned kRoutedInputChoices = 9; // bits 0 to 8 of an input selection word
constexpr unsigned kFirstNamedBit = 2;
constexpr unsigned kLastNamedBit = 25;
// The named bits must stay inside the table: bit 2 gives index 7 (WL_SYNC_IN) and bit 25 gives
// index 30 (ENC2), the last of the 31 names.
constexpr unsigned kNamedBitOffset = 5; // bit k names source k + 5
constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

// The scan runs upward, so the lowest set bit wins: 0x0030 gives 4. Bits above 8 are ignored.
std::optional<std::size_t> SelectedInput(std::uint16_t selection) {
    for (unsigned bit = 0; bit < kRoutedInputChoices; ++bit) {
        if ((selection & (1U << bit)) != 0) {
            return bit;
        }
    }
    return std::nullopt;
}

} // namespace

const std::array<const char*, kTriggerSourceCount>& TriggerSourceNames() {
    static const std::array<const char*, kTriggerSourceCount> names = {
        "CAM1_IN1",    "CAM1_IN2",    "CAM2_IN1",       "CAM2_IN2",      "COAX_IN",
        "RING_IN",     "VUV_EXP_IN",  "WL_SYNC_IN",     "LASER_SYNC_IN", "PROBE_SYNC",
        "EXP_SYN_IN",  "EXP_SYN_OUT", "LB_PROF_IN",     "LB_PROF_OUT",   "XLINENC_IND",
        "YLINENC_IND", "ZLINENC_IND", "XROTENC_IND",    "YROTENC_IND",   "ZROTENC_IND",
        "CAM1_OUT1",   "CAM1_OUT2",   "CAM2_OUT1",      "CAM2_OUT2",     "COAX_OUT",
        "RING_OUT",    "VUV_EXP_OUT", "LASER_SYNC_OUT", "ENC0",          "ENC1",
        "ENC2"};
    return names;
}

// For example, mask 0x5 with channel1Input 0x0010 takes bit 0 to input 4 and bit 2 to index 7,
// giving "COAX_IN WL_SYNC_IN " with its trailing blank. A mask holding only a routed bit whose
// channel has no input selected gives an empty text, not "None".
QString TriggerSourceText(std::uint32_t sourceMask, std::uint16_t channel1Input,
                          std::uint16_t channel2Input) {
    if (sourceMask == 0) {
        return QStringLiteral("None");
    }
    const auto& names = TriggerSourceNames();
    QString text;
    const auto add = [&](std::size_t index) {
        text += QLatin1String(names[index]);
        text += QLatin1Char(' ');
    };
    const std::array<std::uint16_t, 2> routed = {channel1Input, channel2Input};
    for (unsigned bit = 0; bit < routed.size(); ++bit) {
        if ((sourceMask & (1U << bit)) != 0) {
            if (const auto input = SelectedInput(routed[bit])) {
                add(*input);
            }
        }
    }
    for (unsigned bit = kFirstNamedBit; bit <= kLastNamedBit; ++bit) {
        if ((sourceMask & (1U << bit)) != 0) {
            add(bit + kNamedBitOffset);
        }
    }
    return text;
}

QString TriggerTimeText(std::uint64_t nanoseconds) {
    // The remainder is zero-padded to nine digits so that it reads as a fraction of a second:
    // 2000000005 becomes "(2, 000000005)".
    return QStringLiteral("(%1, %2)")
        .arg(nanoseconds / kNanosecondsPerSecond)
        .arg(nanoseconds % kNanosecondsPerSecond, 9, 10, QLatin1Char('0'));
}

QString TriggerPositionText(const std::array<std::int32_t, 3>& counts) {
    return QStringLiteral("(%1, %2, %3)").arg(counts[0]).arg(counts[1]).arg(counts[2]);
}

} // namespace velmora::machine
