#pragma once

// Text forms of numbers in files and reports, and their reading. They follow C's "%g", "%lu",
// "%u" and strtod/strtoul in the C locale exactly and never the user's locale: a desktop set
// to a comma-decimal language must still write and read 23.9389.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace xmlc {

// "%g": 6 significant digits, the shorter of fixed and exponent notation, no trailing zeros.
QString FormatReal(double value);

// "%lu" / "%u".
QString FormatUnsigned(std::uint64_t value);

// Leading white space is skipped and characters after the number are ignored. nullopt when the
// text does not start with a number or the number is out of the type's range.
std::optional<double> ParseDouble(QStringView text);
std::optional<float> ParseFloat(QStringView text);

// Base 10 with an optional sign; a leading minus negates modulo 2^32 (2^64), like strtoul on
// a 32-bit unsigned long: "-1" gives 4294967295, "4294967296" is out of range.
std::optional<std::uint32_t> ParseU32(QStringView text);
std::optional<std::uint64_t> ParseU64(QStringView text);

} // namespace xmlc
