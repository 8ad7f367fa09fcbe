#pragma once

#include <QString>
#include <cstdint>

namespace velmora::grid {

// Cell colours are RGB, 0xRRGGBB.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;

struct GridCell {
    QString text;
    std::uint32_t background = kWhite;
    std::uint32_t foreground = kBlack;
    bool editable = false;
};

} // namespace velmora::grid
