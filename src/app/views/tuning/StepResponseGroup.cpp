#include "app/views/tuning/StepResponseGroup.h"

#include "app/widgets/ReadoutField.h"

#include <QGridLayout>
#include <QLabel>

namespace velmora::app {
namespace {

struct FieldInfo {
    const char* name;
    const char* label;
    const char* tip;
};

constexpr std::array<FieldInfo, machine::kStepResponseFields> kFields = {{
    {"editStepRise", "Rise time (10-90 %)",
     "From 10 % to 90 % of the step, on LinPosSrc, between the plotted samples."},
    {"editStepOvershoot", "Overshoot",
     "How far LinPosSrc went beyond the target, in % of the step."},
    {"editStepSettling", "Settling time",
     "From the start of the move until LinPosSrc stays within the Pos Err window of the target."},
    {"editStepPeakError", "Peak following error", "The largest LinPosErr of the move, in counts."},
}};

} // namespace

StepResponseGroup::StepResponseGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Step Response"), parent) {
    setObjectName(QStringLiteral("groupStepResponse"));
    setToolTip(QStringLiteral("The last move of the plotted axis (a Go, or one leg of a cycle), "
                              "measured on the plotted samples."));
    auto* grid = new QGridLayout(this);
    // Two label and field pairs a row, so the group stays as low as the panels around it.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("not reached")) +
                      fontMetrics().averageCharWidth() * 2;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        auto* field = new ReadoutField(this);
        field->setObjectName(QLatin1String(kFields[i].name));
        field->setFocusPolicy(Qt::NoFocus);
        field->SetAlignment(Qt::AlignRight);
        field->setMinimumWidth(width);
        field->setToolTip(QLatin1String(kFields[i].tip));
        auto* label = new QLabel(QLatin1String(kFields[i].label), this);
        label->setBuddy(field);
        label->setToolTip(field->toolTip());
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
        fields_[i] = field;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    Show(machine::StepResponseReadout().Texts());
}

void StepResponseGroup::Show(const std::array<QString, machine::kStepResponseFields>& texts) {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->SetText(texts[i]);
    }
}

} // namespace velmora::app
