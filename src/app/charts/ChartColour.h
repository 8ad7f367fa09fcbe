#pragma once

// Colours as the chart takes them: 32-bit values with red in the low byte, then green, then
// blue. Tables of the tool write colours as RGB (0xRRGGBB); FromRgb turns them around once.

#include <cstdint>

namespace velmora::charts {

struct ChartColour {
    std::uint32_t value = 0; // 0x00BBGGRR

    static constexpr ChartColour FromRgb(std::uint32_t rgb) {
        return {((rgb & 0xFFU) << 16) | (rgb & 0xFF00U) | ((rgb >> 16) & 0xFFU)};
    }
    constexpr int Red() const { return static_cast<int>(value & 0xFFU); }
    constexpr int Green() const { return static_cast<int>((value >> 8) & 0xFFU); }
    constexpr int Blue() const { return static_cast<int>((value >> 16) & 0xFFU); }

    friend constexpr bool operator==(ChartColour, ChartColour) = default;
};

} // namespace velmora::charts
