#pragma once

#include <QPointF>
#include <QRect>
#include <QWidget>

namespace velmora::app {

// One area of the on-screen joystick: a square for X and Y or a tall strip for Z. It draws its
// crosshair and, while armed, the deflection the last tick commanded; it keeps the pointer
// inside itself while armed and reports double-clicks. The arming itself is the dialog's.
class JoystickPad : public QWidget {
    Q_OBJECT
public:
    enum class Kind { XY, Z };

    JoystickPad(Kind kind, QWidget* parent = nullptr);

    // Armed: the pointer is held inside (a cross); disarmed: free again (an arrow).
    void SetArmed(bool armed);
    bool Armed() const { return armed_; }
    // The deflection of the last tick, -1 to 1 each way (the Z area's x is 0).
    void ShowDeflection(QPointF deflection);
    // The area on the screen.
    QRect ScreenRect() const;
    // While armed, brings the pointer back inside if it got out. Moves are held as they come;
    // this also holds it where the window system does not tell about moves outside the window.
    void HoldPointer();

signals:
    void DoubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void HoldPointerAt(const QPoint& global);
    QPointF PlaceOf(QPointF deflection) const;

    Kind kind_;
    bool armed_ = false;
    QPointF deflection_;
};

} // namespace velmora::app
