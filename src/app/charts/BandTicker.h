#pragma once

// Ticks of a vertical axis that occupies only a band of the plot height. The axis's displayed
// range is widened so that the data range fills the band; ticks are generated for the data
// range only, so the labels stay inside the band.

#include <qcustomplot.h>

namespace velmora::charts {

struct AxisBand {
    double start = 0.0;
    double end = 1.0;
};

// The displayed range that puts [minimum, maximum] into band of the plot height. A flat data
// range is opened by one unit so that it stays drawable.
QCPRange BandDisplayRange(double minimum, double maximum, AxisBand band);

class BandTicker : public QCPAxisTicker {
public:
    void SetDataRange(const QCPRange& range) { dataRange_ = range; }
    // Ticks never closer than step (0: as the range suits).
    void SetMinimumStep(double step) { minimumStep_ = step; }

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override;

protected:
    double getTickStep(const QCPRange& range) override;

private:
    QCPRange dataRange_;
    double minimumStep_ = 0.0;
};

} // namespace velmora::charts
