/*
 * Converts the limits of a plot range between text and numbers and checks their order.
 */
#include "machine/tuningplot/TuningRange.h"

#include "machine/tuningplot/TuningData.h"

#include <QLocale>
#include <cmath>

namespace velmora::machine {

QString RangeValueText(double value) {
    const double whole = std::trunc(value);
    // Stays just below the largest 64-bit integer, about 9.22e18, so the cast below cannot
    // overflow.
    constexpr double kLongLongLimit = 9.2e18;
    if (std::abs(value - whole) < 0.000001) {
        // Through an integer where one holds it, so that a hair below zero shows as 0, not -0.
        return std::abs(whole) < kLongLongLimit ? IntegerText(static_cast<long long>(whole))
                                                : FixedText(whole, 0);
    }
    return FixedText(value, 3);
}

double ParseRangeValue(const QString& text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Empty or unreadable text, infinity and NaN all become 0.
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<AxisRange> FixedRangeOf(double minimum, double maximum) {
    // Equal limits are accepted; only a maximum below the minimum gives no range.
    if (maximum < minimum) {
        return std::nullopt;
    }
    return AxisRange{minimum, maximum};
}

} // namespace velmora::machine
