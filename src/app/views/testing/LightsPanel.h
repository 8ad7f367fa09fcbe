#pragma once

#include <QGroupBox>

namespace velmora::app {

// The Lights group of the Testing view: module drop-down, level slider, the four buttons and
// the 40 channels with their levels. Shown, greyed, until the lights are driven from here.
class LightsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit LightsPanel(QWidget* parent = nullptr);
};

} // namespace velmora::app
