/*
 * Draws a centred plot title, keeping its measured size and its prepared text between replots. The
 * layout hints and the drawing both use the cached size, which is renewed when text or font
 * changes.
 */
#include "app/charts/ChartTitle.h"

#include <QFontMetrics>

namespace velmora::charts {

ChartTitle::ChartTitle(QCustomPlot* plot, const QString& text, const QFont& font)
    : QCPTextElement(plot, text, font) {
    shaped_.setTextFormat(Qt::PlainText);
    shaped_.setPerformanceHint(QStaticText::AggressiveCaching);
}

QSize ChartTitle::TextSize() const {
    // A size without width or height counts as not measured, so empty text is measured on every
    // call.
    if (measured_.isEmpty() || measuredText_ != mText || measuredFont_ != mFont) {
        measuredText_ = mText;
        measuredFont_ = mFont;
        measured_ = QFontMetrics(mFont).boundingRect(0, 0, 0, 0, Qt::AlignCenter, mText).size();
    }
    return measured_;
}

QSize ChartTitle::minimumOuterSizeHint() const {
    return TextSize().grownBy(mMargins);
}

QSize ChartTitle::maximumOuterSizeHint() const {
    QSize size = minimumOuterSizeHint();
    // Only the width may grow; the height stays at text plus margins.
    size.setWidth(QWIDGETSIZE_MAX);
    return size;
}

void ChartTitle::draw(QCPPainter* painter) {
    if (shaped_.text() != mText) {
        shaped_.setText(mText);
    }
    painter->setFont(mainFont());
    painter->setPen(QPen(mainTextColor()));
    const QSize size = TextSize();
    const QPoint topLeft(mRect.x() + (mRect.width() - size.width()) / 2,
                         mRect.y() + (mRect.height() - size.height()) / 2);
    // The base class tests clicks against this rectangle, so it must match where the text is
    // drawn.
    mTextBoundingRect = QRect(topLeft, size);
    painter->drawStaticText(topLeft, shaped_);
}

} // namespace velmora::charts
