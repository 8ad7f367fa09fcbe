/*
 * Builds one row of label and read-only field for each table entry and fills the fields with
 * finished texts. One index ties everything together: the table position, the value of
 * machine::StepFigureField, the grid row and the position in the array given to Show(). Reordering
 * one of them alone would put figures under the wrong caption.
 */
#include "app/views/tuning/StepResponseGroup.h"

#include "app/widgets/ReadoutField.h"

#include <QGridLayout>
#include <QLabel>

namespace velmora::app {
namespace {

// The name becomes the Qt object name, the tip the tooltip of both field and label. Both are
// converted as Latin-1, so other characters would come out wrong.
struct FieldInfo {
    const char* name;
    const char* tip;
};

// In the order of machine::StepFigureField.
constexpr std::array<FieldInfo, machine::kStepFigureFields> kFields = {{
    {"editStepMoveTime", "From the last record of the command at rest to the first with the "
                         "command at its target."},
    {"editStepSettling",
     "After the command ends, until LinPosSrc stays within the settling window (Settling Window, "
     "uiSettleCountWindow) of the target; the controller's Settled flag is shown beside it when "
     "the two differ by more than 25 ms."},
    {"editStepOvershoot",
     "How far LinPosSrc went beyond the target, in % of the step and in counts; negative when it "
     "stopped short."},
    {"editStepRinging", "The frequency of the error after the command ends and how much it "
                        "decays a cycle, while it swings beyond the settling window."},
    {"editStepFollowingError", "The largest and the RMS LinPosErr while the command moved."},
    {"editStepPeakCurrent", "The largest motor current from the start of the move to the end of "
                            "its capture."},
}};

} // namespace

StepResponseGroup::StepResponseGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("Step Response"), parent) {
    setObjectName(QStringLiteral("groupStepResponse"));
    setToolTip(QStringLiteral("The last move of the selected axis that this view commanded (a Go, "
                              "or one leg of a cycle), captured at the servo rate. Other moves "
                              "(Find Volume, a fault clearing, a jog) are not measured."));
    auto* grid = new QGridLayout(this);
    // Measured from a long sample in the group's own font, so the fields share one minimum width.
    const int width =
        fontMetrics().horizontalAdvance(QStringLiteral("18.0 Hz, decay 0.49 a cycle"));
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        auto* field = new ReadoutField(this);
        field->setObjectName(QLatin1String(kFields[i].name));
        field->setFocusPolicy(Qt::NoFocus);
        field->setMinimumWidth(width);
        field->setToolTip(QLatin1String(kFields[i].tip));
        // The caption comes from the enum value i, the tip from table entry i: at i = 2 the
        // overshoot tip meets the label of field 2.
        auto* label =
            new QLabel(machine::StepFigureLabel(static_cast<machine::StepFigureField>(i)), this);
        label->setBuddy(field);
        label->setToolTip(field->toolTip());
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(field, static_cast<int>(i), 1);
        fields_[i] = field;
    }
    grid->setColumnStretch(1, 1);
    // With no move measured yet, the fields start with the texts for absent figures. This has to
    // follow the loop, because Show() uses the pointers stored there.
    Show(machine::StepFigureTexts(std::nullopt));
}

void StepResponseGroup::Show(const std::array<QString, machine::kStepFigureFields>& texts) {
    // Both arrays have kStepFigureFields entries by type, so the index fits both.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->SetText(texts[i]);
    }
}

} // namespace velmora::app
