#pragma once

// The chart's two halves of drawing lines off the UI thread, as QCustomPlot layerables: graphs
// that give their line in pixels and leave it out of a replot that a finished picture covers,
// and the item that places that picture where the graphs would have drawn.

#include "app/charts/LineRenderer.h"

#include <functional>
#include <optional>
#include <qcustomplot.h>

namespace velmora::charts {

// Answers, for the painter of a replot, the picture that stands for the graphs' lines in it,
// or nullptr when the graphs must draw themselves.
using PictureFor = std::function<const LinePicture*(const QCPPainter&)>;

class ChartGraph : public QCPGraph {
public:
    ChartGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, PictureFor picture);

    // A plain line, which a picture can stand for (points are drawn by the graph itself).
    bool DrawsALine() const;
    // The line this graph would draw now, in the plot's pixels; none when it draws nothing.
    std::optional<LinePath> Line() const;

protected:
    void draw(QCPPainter* painter) override;

private:
    PictureFor picture_;
};

class LinePictureItem : public QCPLayerable {
public:
    LinePictureItem(QCustomPlot* plot, PictureFor picture);

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    PictureFor picture_;
};

} // namespace velmora::charts
