#pragma once

#include "machine/lights/LightsPresenter.h"

#include <QGroupBox>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

namespace velmora::app {

// The Lights group of the Testing view: module drop-down, level slider, the four buttons and
// the 40 channels with their levels, bound to the view's lights presenter.
class LightsPanel : public QGroupBox {
    Q_OBJECT
public:
    LightsPanel(machine::LightsPresenter& presenter, QWidget* parent = nullptr);

    // Draws the presenter's state; the drop-down and buttons follow the connection (why: the
    // tooltip of the group while it is greyed).
    void Show(bool connected, const QString& why);

private:
    void Draw();

    machine::LightsPresenter& presenter_;
    QComboBox* modules_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* sliderText_ = nullptr;
    std::array<QCheckBox*, machine::kLightValuesPerModule> boxes_{};
    std::array<QLabel*, machine::kLightValuesPerModule> values_{};
};

} // namespace velmora::app
