/*
 * Draws one joystick area and keeps the mouse pointer inside it while armed. SetArmed takes and
 * gives back the mouse grab; while armed, mouse moves and outside calls to HoldPointer both end in
 * HoldPointerAt, which puts a strayed pointer back. The pad does not work out a deflection from
 * the pointer: ShowDeflection hands it in, and paintEvent draws it. PlaceOf turns deflections into
 * pixels for the marks, the crosshair and the marker alike, so they share one scale.
 */
#include "app/dialogs/JoystickPad.h"

#include "machine/testing/OnScreenJoystick.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <array>

namespace velmora::app {

namespace {

// The tint and outline of an armed area: the colour the Testing view's lamps use for "active".
const QColor kArmedColour(0x2e, 0xa0, 0x43);
// Where the speed marks go: these shares of the top speed.
constexpr std::array<std::pair<double, const char*>, 2> kSpeedMarks = {
    {{0.1, "10%"}, {0.5, "50%"}}};
// The X/Y area is square, as the pendant's stick moves as far in X as in Y.
constexpr int kLongSide = 240;
constexpr int kZWidth = 64;
constexpr double kTextGap = 3.0;
constexpr double kMarkerRadius = 5.0;

// Blends each channel in a straight line: share 0 gives base, 1 gives tint. A red of 255 mixed
// with 46 at 0.18 gives 255 - 37.62, cut to 217.
QColor Mixed(const QColor& base, const QColor& tint, double share) {
    const auto mix = [share](int a, int b) { return static_cast<int>(a + (b - a) * share); };
    return QColor(mix(base.red(), tint.red()), mix(base.green(), tint.green()),
                  mix(base.blue(), tint.blue()));
}

} // namespace

JoystickPad::JoystickPad(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    // Without tracking, moves arrive only while a button is down, and the pointer could leave an
    // armed pad unnoticed.
    setMouseTracking(true);
    setFixedSize(kind == Kind::XY ? QSize(kLongSide, kLongSide) : QSize(kZWidth, kLongSide));
}

QRect JoystickPad::ScreenRect() const {
    return {mapToGlobal(QPoint(0, 0)), size()};
}

void JoystickPad::SetArmed(bool armed) {
    // A repeated call must not grab the mouse again or move the pointer.
    if (armed == armed_) {
        return;
    }
    armed_ = armed;
    if (armed_) {
        setCursor(Qt::CrossCursor);
        // With the grab, moves and clicks outside the pad come here too. armed_ is already set at
        // this point, which HoldPointer needs to act on a pointer that starts outside.
        grabMouse(Qt::CrossCursor);
        HoldPointer();
    } else {
        // Another widget may have taken the grab since; only the pad's own is released.
        if (mouseGrabber() == this) {
            releaseMouse();
        }
        unsetCursor();
        // Cleared so that the next arming starts with the marker at the centre.
        deflection_ = {};
    }
    update();
}

void JoystickPad::ShowDeflection(QPointF deflection) {
    if (deflection != deflection_) {
        deflection_ = deflection;
        update();
    }
}

void JoystickPad::HoldPointer() {
    if (armed_) {
        HoldPointerAt(QCursor::pos());
    }
}

void JoystickPad::HoldPointerAt(const QPoint& global) {
    const QPoint kept = machine::ConfinePointer(ScreenRect(), global);
    // Setting the cursor can itself cause another mouse move, so it is set only when the position
    // had to be corrected.
    if (kept != global) {
        QCursor::setPos(kept);
    }
}

// Maps -1 to 1 onto the full width and height. Widget y grows downward, so y is turned over to put
// positive values at the top: on the 240 pixel square, (0.5, 0.5) lands at (180, 60) and (0, 0) at
// (120, 120).
QPointF JoystickPad::PlaceOf(QPointF deflection) const {
    return {(deflection.x() + 1.0) / 2.0 * width(),
            height() - (deflection.y() + 1.0) / 2.0 * height()};
}

void JoystickPad::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit DoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void JoystickPad::mouseMoveEvent(QMouseEvent* event) {
    if (armed_) {
        HoldPointerAt(event->globalPosition().toPoint());
    }
    QWidget::mouseMoveEvent(event);
}

void JoystickPad::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor base = colours.color(QPalette::Base);
    painter.fillRect(rect(), armed_ ? Mixed(base, kArmedColour, 0.18) : base);

    // Where the velocity reaches a tenth and a half of the top speed: the curve is steep, so
    // most of the area is fine movement. Each mark is named at its upper right.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    painter.setFont(small);
    const QFontMetricsF metrics(small);
    QColor markColour = colours.color(QPalette::Text);
    markColour.setAlpha(90);
    painter.setPen(QPen(markColour, 1.0, Qt::DashLine));
    for (const auto& [share, text] : kSpeedMarks) {
        // The deflection that gives this share of the speed, marked on both sides of the centre. A
        // w of 0.5 would draw a square from 60 to 180 on the X/Y pad; the strip gets two lines
        // across instead.
        const double w = machine::JoystickDeflectionAt(share);
        const QPointF topRight = PlaceOf({w, w});
        const QPointF bottomLeft = PlaceOf({-w, -w});
        if (kind_ == Kind::XY) {
            painter.drawRect(QRectF(bottomLeft.x(), topRight.y(), topRight.x() - bottomLeft.x(),
                                    bottomLeft.y() - topRight.y()));
        } else {
            painter.drawLine(QPointF(0.0, topRight.y()), QPointF(width(), topRight.y()));
            painter.drawLine(QPointF(0.0, bottomLeft.y()), QPointF(width(), bottomLeft.y()));
        }
        const QString name = QLatin1String(text);
        // The name is right-aligned to the square's corner, or to the strip's edge where the lines
        // run the full width.
        const double right = kind_ == Kind::XY ? topRight.x() : width();
        painter.drawText(
            QPointF(right - metrics.horizontalAdvance(name) - kTextGap, topRight.y() - kTextGap),
            name);
    }

    // The crosshair through the centre, where the velocity is 0, and the axes' positive
    // directions beside it.
    QColor axisColour = colours.color(QPalette::Text);
    axisColour.setAlpha(150);
    painter.setPen(QPen(axisColour, 1.0));
    const QPointF centre = PlaceOf({0.0, 0.0});
    painter.drawLine(QPointF(0.0, centre.y()), QPointF(width(), centre.y()));
    if (kind_ == Kind::XY) {
        painter.drawLine(QPointF(centre.x(), 0.0), QPointF(centre.x(), height()));
        const QString x = QStringLiteral("+X");
        painter.drawText(
            QPointF(width() - metrics.horizontalAdvance(x) - kTextGap, centre.y() - kTextGap), x);
        painter.drawText(QPointF(centre.x() + kTextGap, metrics.ascent() + kTextGap),
                         QStringLiteral("+Y"));
    } else {
        painter.drawText(QPointF(kTextGap, centre.y() - kTextGap), QStringLiteral("+Z"));
        painter.drawText(QPointF(kTextGap, centre.y() + metrics.ascent() + kTextGap),
                         QStringLiteral("\u2212Z"));
    }

    // The deflection the last tick commanded.
    if (armed_) {
        const QPointF tip = PlaceOf(deflection_);
        painter.setPen(QPen(kArmedColour, 2.0));
        painter.drawLine(centre, tip);
        painter.setBrush(kArmedColour);
        painter.drawEllipse(tip, kMarkerRadius, kMarkerRadius);
        // Reset, or the outline below would fill the whole pad and cover the drawing.
        painter.setBrush(Qt::NoBrush);
    }

    // Pulled in by one pixel so that the two pixel pen of an armed pad is not cut off at the edge.
    const QRectF outline = QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0);
    painter.setPen(armed_ ? QPen(kArmedColour, 2.0) : QPen(colours.color(QPalette::Mid), 1.0));
    painter.drawRect(outline);
}

} // namespace velmora::app
