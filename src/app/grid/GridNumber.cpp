#include "app/grid/GridNumber.h"

#include "xml/NumberText.h"

#include <cmath>
#include <limits>

namespace velmora::grid {

double GridReal(QStringView text) {
    return xmlc::ParseDouble(text).value_or(0.0);
}

std::uint32_t GridU32(QStringView text) {
    const double value = GridReal(text);
    if (!std::isfinite(value)) {
        return 0;
    }
    constexpr double kModulus = 4294967296.0;
    double low = std::fmod(std::trunc(value), kModulus);
    if (low < 0) {
        low += kModulus;
    }
    return static_cast<std::uint32_t>(low);
}

float GridF32(QStringView text) {
    const double value = GridReal(text);
    // Round to nearest: from the largest single plus half its step on, the result is infinite;
    // below that it is the largest single. A plain cast of such values would be undefined.
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr double kOverflow = kLargest + 0x1p103;
    if (std::fabs(value) > kLargest) {
        const float sign = std::signbit(value) ? -1.0F : 1.0F;
        return sign * (std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity()
                                                     : std::numeric_limits<float>::max());
    }
    return static_cast<float>(value);
}

QString GridText(std::uint32_t value) {
    return xmlc::FormatUnsigned(value);
}

QString GridText(float value) {
    return QString::asprintf("%f", static_cast<double>(value));
}

} // namespace velmora::grid
