#pragma once

#include "machine/frame/StatusBarPresenter.h"

#include <QStatusBar>

class QLabel;

namespace velmora::app {

// The main window's status bar: the last action's result on the left, then the connection,
// the machine state, the three e-stops and the device. It only draws what the presenter keeps.
class FrameStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit FrameStatusBar(QWidget* parent = nullptr);

    void Show(const machine::StatusBarFields& fields);

private:
    QLabel* AddField(const QString& name, const QString& toolTip);

    QLabel* lastAction_ = nullptr;
    QLabel* connection_ = nullptr;
    QLabel* machineState_ = nullptr;
    QLabel* estops_ = nullptr;
    QLabel* platen_ = nullptr;
    QLabel* device_ = nullptr;
};

} // namespace velmora::app
