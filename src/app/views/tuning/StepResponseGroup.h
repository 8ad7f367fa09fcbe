#pragma once

// The "Step Response" group of the Tuning view: the figures of the last move of the selected
// axis that the view commanded, in read-only fields. It only shows the texts the presenter gives
// it (machine::StepFigureTexts).

#include "machine/stepresponse/StepFiguresText.h"

#include <QGroupBox>
#include <array>

namespace velmora::app {

class ReadoutField;

class StepResponseGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit StepResponseGroup(QWidget* parent = nullptr);

    // In the order of machine::StepFigureField.
    void Show(const std::array<QString, machine::kStepFigureFields>& texts);

private:
    std::array<ReadoutField*, machine::kStepFigureFields> fields_{};
};

} // namespace velmora::app
