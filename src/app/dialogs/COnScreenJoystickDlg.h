#pragma once

#include "machine/testing/OnScreenJoystick.h"

#include <QDialog>
#include <QTimer>
#include <array>

class QLineEdit;

namespace velmora::app {

class CMainFrame;
class IconLabel;
class JoystickPad;

// "On-Screen Joystick": jogs the axes from the pointer's place in an X/Y area and a Z area. A
// double-click arms an area (the pointer is then held inside it) and another disarms it; every
// 200 ms the pointer is read and the velocity sent, from this (the user-interface) thread.
// Closing always stops what is moving. The rules are machine::OnScreenJoystick's.
class COnScreenJoystickDlg : public QDialog {
    Q_OBJECT
public:
    // The speed ranges come from the parameter store as it is now and the Testing view's
    // volume-known flag.
    COnScreenJoystickDlg(CMainFrame& frame, bool volumeKnown, QWidget* parent = nullptr);
    ~COnScreenJoystickDlg() override;

    // Opens the dialog modally over parent without waiting for it to close; it deletes itself
    // when closed.
    static COnScreenJoystickDlg* OpenOver(CMainFrame& frame, bool volumeKnown, QWidget* parent);

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildLayout();
    void Toggle(machine::JoystickArea area);
    // Stop All Axes from the dialog: both areas disarmed, every axis stopped.
    void StopAll();
    void Tick();
    void Draw();

    CMainFrame& frame_;
    machine::OnScreenJoystick joystick_;
    JoystickPad* xyPad_ = nullptr;
    JoystickPad* zPad_ = nullptr;
    std::array<IconLabel*, 2> armedIcons_{}; // X/Y, Z
    std::array<QLineEdit*, 3> commands_{};
    QTimer timer_;
};

} // namespace velmora::app
