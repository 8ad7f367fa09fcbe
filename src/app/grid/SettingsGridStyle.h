#pragma once

// The look both settings grids share: a light red header row, a green label column, white
// value cells; read-only rows in magenta; an edited value cell in light yellow.

#include <cstdint>

namespace velmora::grid {

inline constexpr std::uint32_t kHeaderBackground = 0xFF8080;
inline constexpr std::uint32_t kLabelBackground = 0x00A060;
inline constexpr std::uint32_t kReadOnlyText = 0xFF00FF;
inline constexpr std::uint32_t kEditedBackground = 0xFFFF80;

} // namespace velmora::grid
