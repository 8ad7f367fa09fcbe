// The chart's line drawing off the UI thread: where the lines land on the picture (plot area,
// pixel ratio, breaks at NaN), that a canvas still held by the chart is never drawn over, and
// the drawing thread itself (newest scene wins, every picture announced, a clean stop).

#include "app/charts/LineRenderer.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>

namespace velmora::charts {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kRed(255, 0, 0);

// A red line of width 2 through the given points, in an area at (100, 200).
LineScene Scene(QVector<QPointF> points, double ratio = 1.0, std::uint64_t version = 1) {
    return {{QRect(100, 200, 64, 32), ratio, version}, {{kRed, 2.0, std::move(points)}}};
}

int Alpha(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y));
}

TEST(DrawLines, LinesLandInThePlotAreaAtThePixelRatio) {
    struct Case {
        const char* name;
        LineScene scene;
        QSize size;
        std::vector<QPoint> drawn; // device pixels the line covers
        std::vector<QPoint> blank; // device pixels it leaves transparent
    };
    const std::vector<Case> cases = {
        {"a line at y 210 is the area's row 10",
         Scene({{105, 210}, {160, 210}}),
         {64, 32},
         {{10, 10}, {50, 10}},
         {{10, 20}, {2, 10}, {62, 10}}},
        {"at pixel ratio 2 the picture has twice the pixels",
         Scene({{105, 210}, {160, 210}}, 2.0),
         {128, 64},
         {{20, 21}, {100, 21}},
         {{20, 10}, {20, 40}}},
        {"a NaN point breaks the line",
         Scene({{105, 210}, {120, 210}, {kNaN, kNaN}, {140, 210}, {160, 210}}),
         {64, 32},
         {{10, 10}, {50, 10}},
         {{30, 10}}},
        {"a lone point between NaNs draws nothing",
         Scene({{kNaN, 0}, {130, 210}, {0, kNaN}}),
         {64, 32},
         {},
         {{30, 10}}},
    };
    for (const Case& c : cases) {
        QImage image;
        DrawLines(c.scene, image);
        ASSERT_EQ(image.size(), c.size) << c.name;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied) << c.name;
        for (const QPoint& p : c.drawn) {
            EXPECT_EQ(Alpha(image, p.x(), p.y()), 255) << c.name << " at " << p.x() << "," << p.y();
            EXPECT_EQ(image.pixelColor(p), kRed) << c.name;
        }
        for (const QPoint& p : c.blank) {
            EXPECT_EQ(Alpha(image, p.x(), p.y()), 0) << c.name << " at " << p.x() << "," << p.y();
        }
    }
}

TEST(DrawLines, ACanvasHeldElsewhereIsNeverDrawnOver) {
    QImage canvas;
    DrawLines(Scene({{105, 210}, {160, 210}}), canvas);
    const uchar* bits = canvas.constBits();

    // Nobody else holds it: the next scene is drawn in place, the old line gone.
    DrawLines(Scene({{105, 220}, {160, 220}}), canvas);
    EXPECT_EQ(canvas.constBits(), bits);
    EXPECT_EQ(Alpha(canvas, 10, 10), 0);
    EXPECT_EQ(Alpha(canvas, 10, 20), 255);

    // The chart holds it (a picture on screen): the next scene goes to a canvas of its own.
    const QImage shown = canvas;
    DrawLines(Scene({{105, 205}, {160, 205}}), canvas);
    EXPECT_NE(canvas.constBits(), shown.constBits());
    EXPECT_EQ(Alpha(shown, 10, 20), 255);
    EXPECT_EQ(Alpha(shown, 10, 5), 0);
    EXPECT_EQ(Alpha(canvas, 10, 5), 255);
}

// Counts the pictures announced, from the drawing thread.
class Announcements {
public:
    void Ready() {
        {
            const std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    // Waits until pred holds for the renderer's picture; false after a generous limit.
    template <typename Pred> bool WaitFor(const LineRenderer& renderer, Pred pred) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            const std::optional<LinePicture> picture = renderer.Picture();
            return picture.has_value() && pred(*picture);
        });
    }
    int Count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

TEST(LineRendererThread, TheNewestSceneIsDrawnAndEveryPictureAnnounced) {
    Announcements announced;
    LineRenderer renderer([&] { announced.Ready(); });
    EXPECT_FALSE(renderer.Picture().has_value());
    for (std::uint64_t version = 1; version <= 50; ++version) {
        const double y = 201.0 + static_cast<double>(version % 30);
        renderer.Submit(Scene({{105, y}, {160, y}}, 1.0, version));
    }
    ASSERT_TRUE(
        announced.WaitFor(renderer, [](const LinePicture& p) { return p.key.version == 50; }));
    const LinePicture last = *renderer.Picture();
    EXPECT_EQ(last.key, (LineKey{QRect(100, 200, 64, 32), 1.0, 50}));
    // Version 50 is drawn at y = 221: row 21 of the area.
    EXPECT_EQ(Alpha(last.image, 30, 21), 255);
    EXPECT_EQ(Alpha(last.image, 30, 11), 0);
    // Scenes replaced while waiting are never drawn: at most one picture per scene.
    EXPECT_GE(announced.Count(), 1);
    EXPECT_LE(announced.Count(), 50);
}

TEST(LineRendererThread, APictureTakenStaysAsItWasWhileLaterScenesAreDrawn) {
    Announcements announced;
    LineRenderer renderer([&] { announced.Ready(); });
    renderer.Submit(Scene({{105, 210}, {160, 210}}, 1.0, 1));
    ASSERT_TRUE(
        announced.WaitFor(renderer, [](const LinePicture& p) { return p.key.version == 1; }));
    const LinePicture taken = *renderer.Picture();
    const QImage copy = taken.image.copy();
    for (std::uint64_t version = 2; version <= 20; ++version) {
        const double y = 201.0 + static_cast<double>(version);
        renderer.Submit(Scene({{105, y}, {160, y}}, 1.0, version));
        ASSERT_TRUE(announced.WaitFor(
            renderer, [version](const LinePicture& p) { return p.key.version == version; }));
    }
    EXPECT_EQ(taken.image, copy);
}

TEST(LineRendererThread, StopsCleanlyWithASceneStillWaiting) {
    std::atomic<int> ready{0};
    {
        LineRenderer renderer([&] { ready.fetch_add(1); });
        for (std::uint64_t version = 1; version <= 5; ++version) {
            renderer.Submit(Scene({{105, 210}, {160, 210}}, 1.0, version));
        }
    }
    EXPECT_LE(ready.load(), 5);
}

} // namespace
} // namespace velmora::charts
