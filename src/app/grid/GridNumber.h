#pragma once

// How the settings grids read and show numbers. A cell accepts any text: it is read as a real
// number the way strtod reads it in the C locale (leading blanks skipped, trailing characters
// ignored), and text that does not start with a number reads as 0. No range is checked.

#include <QString>
#include <QStringView>
#include <cstdint>

namespace velmora::grid {

double GridReal(QStringView text);

// The number truncated toward zero, keeping its low 32 bits: "95.7" gives 95, "-1" gives
// 4294967295, "4294967297" gives 1. A value that is not finite gives 0.
std::uint32_t GridU32(QStringView text);

// The number rounded to the nearest single-precision value; beyond the single range it becomes
// an infinity of its sign.
float GridF32(QStringView text);

QString GridText(std::uint32_t value); // "%lu"
QString GridText(float value);         // "%f": six decimals

} // namespace velmora::grid
