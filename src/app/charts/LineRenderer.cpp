#include "app/charts/LineRenderer.h"

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <sched.h>

namespace velmora::charts {
namespace {

bool Finite(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

void DrawLines(const LineScene& scene, QImage& image) {
    const QSize size = (QSizeF(scene.key.area.size()) * scene.key.pixelRatio).toSize();
    if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied ||
        !image.isDetached()) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return;
        }
    }
    image.setDevicePixelRatio(scene.key.pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel over, as QCustomPlot's own antialiased painter draws.
    painter.translate(QPointF(-scene.key.area.topLeft()) + QPointF(0.5, 0.5));
    QVector<QLineF> segments;
    for (const LinePath& path : scene.paths) {
        segments.clear();
        for (qsizetype i = 1; i < path.points.size(); ++i) {
            if (Finite(path.points[i - 1]) && Finite(path.points[i])) {
                segments.push_back({path.points[i - 1], path.points[i]});
            }
        }
        painter.setPen(QPen(path.colour, path.width));
        painter.drawLines(segments);
    }
}

LineRenderer::LineRenderer(std::function<void()> ready)
    : ready_(std::move(ready)), thread_([this] { Run(); }) {}

LineRenderer::~LineRenderer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LineRenderer::Submit(LineScene scene) {
    {
        const std::lock_guard lock(mutex_);
        next_ = std::move(scene);
    }
    wake_.notify_one();
}

std::optional<LinePicture> LineRenderer::Picture() const {
    const std::lock_guard lock(mutex_);
    return picture_;
}

void LineRenderer::Run() {
    // Only on a core nothing else wants: woken at a normal priority, this thread took the UI
    // thread's core at once, and the UI thread waited for the lines it had just sent off. When
    // the machine is busy the chart draws its lines itself (Chart::PictureLate).
    const sched_param idle{};
    sched_setscheduler(0, SCHED_IDLE, &idle);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
        if (stopping_) {
            return;
        }
        const LineScene scene = std::move(*next_);
        next_.reset();
        lock.unlock();
        // Two canvases in turn: the one not shown is free again once the chart took the newer.
        QImage& canvas = canvases_[canvases_[0].isDetached() ? 0 : 1];
        DrawLines(scene, canvas);
        LinePicture picture{scene.key, canvas};
        lock.lock();
        picture_ = std::move(picture);
        lock.unlock();
        if (ready_) {
            ready_();
        }
        lock.lock();
    }
}

} // namespace velmora::charts
