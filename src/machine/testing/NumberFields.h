#pragma once

// Number texts of the test-move fields and cycle logs: C's "%.*g" and "%.*f" in the C locale,
// whatever the user's locale, and the strict reading of a typed field.

#include <QString>
#include <QStringView>
#include <optional>

namespace velmora::machine {

// "%.*g" with the given significant digits.
QString FormatSignificant(double value, int digits);
// "%.*f" with the given decimals.
QString FormatFixed(double value, int decimals);

// The whole text, blanks around it aside, as a finite number; nothing for an empty text, a
// text with anything after the number, or a number out of the type's range.
std::optional<double> ParseFieldDouble(QStringView text);
std::optional<float> ParseFieldFloat(QStringView text);

} // namespace velmora::machine
