#pragma once

// A chart's title that lays its text out once. QCPTextElement measures and shapes its text at
// every layout pass and every draw; a live chart replots several times a second with the same
// title, and that text work was a large part of what an idle Testing view cost.

#include <QStaticText>
#include <qcustomplot.h>

namespace velmora::charts {

class ChartTitle : public QCPTextElement {
public:
    ChartTitle(QCustomPlot* plot, const QString& text, const QFont& font);

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;

private:
    // The text's size, measured again only when the text or the font changed.
    QSize TextSize() const;

    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable QSize measured_;
    QStaticText shaped_;
};

} // namespace velmora::charts
