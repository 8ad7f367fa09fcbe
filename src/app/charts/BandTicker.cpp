/*
 * Fits a data range into part of an axis by widening the displayed range, and keeps the ticks to
 * the data range alone.
 */
#include "app/charts/BandTicker.h"

#include <algorithm>

namespace velmora::charts {

QCPRange BandDisplayRange(double minimum, double maximum, AxisBand band) {
    // A flat range at 5 becomes 4.5 to 5.5, which keeps the span above zero.
    if (maximum <= minimum) {
        minimum -= 0.5;
        maximum = minimum + 1.0;
    }
    // The floor avoids dividing by zero for an empty band. Data 0 to 10 in band 0.5 to 1 displays
    // as -10 to 10.
    const double share = std::max(band.end - band.start, 0.01);
    const double span = maximum - minimum;
    return {minimum - band.start * span / share, maximum + (1.0 - band.end) * span / share};
}

void BandTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar,
                          int precision, QVector<double>& ticks, QVector<double>* subTicks,
                          QVector<QString>* tickLabels) {
    // An empty data range (no data yet) falls back to the whole axis.
    const bool banded = dataRange_.upper > dataRange_.lower;
    QCPAxisTicker::generate(banded ? dataRange_ : range, locale, formatChar, precision, ticks,
                            subTicks, tickLabels);
}

double BandTicker::getTickStep(const QCPRange& range) {
    return std::max(QCPAxisTicker::getTickStep(range), minimumStep_);
}

} // namespace velmora::charts
