#pragma once

// Draws a chart's lines on a thread of its own. Twenty antialiased lines of width 2 cost a
// scope-like plot most of its replot; drawn here, the UI thread only places the finished picture
// under the axes. A picture is drawn for one key (plot area, pixel ratio, the chart's version of
// its lines) and is used only by a replot of that same key; any other replot draws the lines
// itself, so what is shown always matches the data.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::charts {

// One series' line in the plot's pixels (the widget's coordinates); a NaN point breaks it.
struct LinePath {
    QColor colour;
    double width = 1.0;
    QVector<QPointF> points;
};

struct LineKey {
    QRect area; // in the plot's pixels; the picture covers it exactly
    double pixelRatio = 1.0;
    std::uint64_t version = 0;
    bool operator==(const LineKey&) const = default;
};

struct LineScene {
    LineKey key;
    std::vector<LinePath> paths;
};

struct LinePicture {
    LineKey key;
    QImage image; // transparent where no line passes; the area's size in device pixels
};

// The scene's lines on a transparent image, antialiased, each segment on its own (as the plot
// draws them), in path order. The image is drawn over when it has the size and is not shared,
// and made anew otherwise.
void DrawLines(const LineScene& scene, QImage& image);

class LineRenderer {
public:
    // ready runs on the drawing thread after each picture: it may only pass the word on.
    explicit LineRenderer(std::function<void()> ready);
    ~LineRenderer();
    LineRenderer(const LineRenderer&) = delete;
    LineRenderer& operator=(const LineRenderer&) = delete;

    // Queues a scene. A scene still waiting is replaced: only the newest is drawn.
    void Submit(LineScene scene);
    // The newest finished picture.
    std::optional<LinePicture> Picture() const;

private:
    void Run();

    std::function<void()> ready_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<LineScene> next_;
    std::optional<LinePicture> picture_;
    std::array<QImage, 2> canvases_; // the drawing thread's alone
    bool stopping_ = false;
    std::thread thread_; // last: it starts once everything above exists
};

} // namespace velmora::charts
