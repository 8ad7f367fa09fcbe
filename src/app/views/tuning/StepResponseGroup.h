#pragma once

// The "Step Response" group of the Tuning view: the figures of the last move leg of the plotted
// axis in four read-only fields. It only shows the texts machine::StepResponseReadout makes.

#include "machine/stepresponse/StepResponseReadout.h"

#include <QGroupBox>
#include <array>

namespace velmora::app {

class ReadoutField;

class StepResponseGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit StepResponseGroup(QWidget* parent = nullptr);

    // Rise time, overshoot, settling time, peak following error.
    void Show(const std::array<QString, machine::kStepResponseFields>& texts);

private:
    std::array<ReadoutField*, machine::kStepResponseFields> fields_{};
};

} // namespace velmora::app
