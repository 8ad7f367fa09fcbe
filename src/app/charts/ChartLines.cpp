/*
 * While a picture is available for a replot, line graphs leave themselves out and the item places
 * the image; without one, the graphs draw themselves and the item does nothing.
 */
#include "app/charts/ChartLines.h"

namespace velmora::charts {

ChartGraph::ChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, PictureFor picture)
    : QCPGraph(keyAxis, valueAxis), picture_(std::move(picture)) {}

std::optional<LinePath> ChartGraph::Line() const {
    // A key range of zero width cannot be mapped to pixels, so it yields no line.
    if (!realVisibility() || !DrawsALine() || data()->isEmpty() || keyAxis() == nullptr ||
        valueAxis() == nullptr || keyAxis()->range().size() <= 0) {
        return std::nullopt;
    }
    LinePath path{pen().color(), pen().widthF(), {}};
    getLines(&path.points, QCPDataRange(0, dataCount()));
    return path;
}

bool ChartGraph::DrawsALine() const {
    return lineStyle() == lsLine && scatterStyle().isNone();
}

void ChartGraph::draw(QCPPainter* painter) {
    // Graphs with points are in no picture, so they draw themselves even when one covers the
    // replot.
    if (!DrawsALine() || picture_(*painter) == nullptr) {
        QCPGraph::draw(painter);
    }
}

LinePictureItem::LinePictureItem(QCustomPlot* plot, PictureFor picture)
    : QCPLayerable(plot), picture_(std::move(picture)) {}

void LinePictureItem::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false); // the picture is placed pixel for pixel
}

void LinePictureItem::draw(QCPPainter* painter) {
    if (const LinePicture* picture = picture_(*painter)) {
        painter->drawImage(picture->key.area.topLeft(), picture->image);
    }
}

} // namespace velmora::charts
