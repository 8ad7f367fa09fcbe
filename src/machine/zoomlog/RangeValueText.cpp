#include "machine/zoomlog/RangeValueText.h"

#include "xml/NumberText.h"

#include <cmath>

namespace velmora::machine {

QString RangeValueText(double value) {
    const double whole = std::trunc(value);
    if (std::abs(value - whole) < 0.000001) {
        // Through an integer, so that a value a hair below zero shows as 0, not -0.
        return std::abs(whole) < 1e18 ? QString::number(static_cast<qint64>(whole))
                                      : QString::asprintf("%.0f", whole);
    }
    return QString::asprintf("%.3f", value);
}

double RangeValueFrom(const QString& text) {
    return xmlc::ParseDouble(text).value_or(0.0);
}

} // namespace velmora::machine
