/*
 * Plots one axis's feedback and keeps fields, freeze caption and saved files in step with model_.
 * A sample goes to the model first, which may decline it; an accepted one comes back as a row that
 * is added to every chart series. The pointer works the other way: a pixel becomes an X value, the
 * model makes a readout of it, and the chart shows that as its annotation. Model and chart hold
 * the history separately, so whatever clears one has to clear the other, then refresh caption and
 * readout.
 */
#include "app/views/tuning/TuningPlotPanel.h"

#include "app/charts/Chart.h"
#include "app/charts/TuningSignals.h"
#include "app/views/tuning/CTuningRangeSettingDlg.h"
#include "app/widgets/ReadoutField.h"
#include "app/widgets/SavePathDialog.h"
#include "machine/tuningplot/TuningRange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {
namespace {

// Axis numbers in the signal table index a vector of this size, so they have to stay below 16.
constexpr int kAxisCount = 16;
constexpr int kFlagAxis = 15;

// The Graph Series Axis Show boxes: control id and the series whose axis they show.
struct AxisShowBox {
    int id;
    std::size_t series;
};
// The position in this table is the box number passed to OnAxisShowToggled() and the index into
// axisShow_. A series not listed, such as 1 or 2, gets no box.
constexpr std::array<AxisShowBox, 10> kAxisShowBoxes = {{
    {1157, 0},
    {1159, 3},
    {1152, 4},
    {1154, 5},
    {1168, 6},
    {1155, 8},
    {1153, 10},
    {1156, 11},
    {1158, 13},
    {1169, 14},
}};

// The Axis Feedback fields in the order of TuningPlotModel::FeedbackTexts.
struct FeedbackField {
    int id;
    const char* label;
};
constexpr std::array<FeedbackField, machine::kTuningFeedbackFields> kFeedbackFields = {{
    {1130, "LinPosCmd"},
    {1127, "LinPosErr"},
    {1132, "VelLimited"},
    {1128, "VelErr"},
    {1129, "PosInteg"},
    {1131, "VelInteg"},
    {1133, "Current"},
    {1134, "LinPosSrc"},
    {1135, "VelPosSrc"},
    {1136, "SyncErr"},
}};

// A string_view need not end in a null character, so its length is passed along.
QString Name(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Sixteen hidden axes: 0 to 9 in overlapping bands of half the height, 0 at the top and each
// next one 5 % lower; 10 to 14 over the full height; 15 a fixed range that shows the flags'
// 0 and 1. Every axis's labels take the colour of its (first) series.
charts::ChartDesign Design() {
    const auto table = charts::TuningSignals();
    charts::ChartDesign design;
    design.title = QStringLiteral("Tuning Data");
    design.pointsPerSeries = machine::kTuningHistorySlots;
    design.axes.resize(kAxisCount);
    for (int k = 0; k < kAxisCount; ++k) {
        charts::ChartAxisDesign& axis = design.axes[static_cast<std::size_t>(k)];
        axis.visible = false;
        axis.margin = 0.05;
        // Heights are fractions with 1.0 at the top: axis 3 spans 0.35 to 0.85, and axis 9, the
        // lowest, 0.05 to 0.55, still within the chart.
        if (k < 10) {
            axis.bandStart = 0.5 - 0.05 * k;
            axis.bandEnd = 1.0 - 0.05 * k;
        }
    }
    // The extra tenth at each end keeps lines at 0 and 1 off the border.
    charts::ChartAxisDesign& flags = design.axes[kFlagAxis];
    flags.automatic = false;
    flags.minimum = -0.1;
    flags.maximum = 1.1;
    flags.minimumStep = 1.0;
    // Walking backwards lets the earliest series on a shared axis write last, so its colour is the
    // one that stays.
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        design.axes[static_cast<std::size_t>(it->axis)].labelColour = it->colour;
    }
    // Series are added in table order, so a chart series number equals its table index. The axis
    // boxes and OnFeedback() depend on that.
    for (const auto& signal : table) {
        design.series.push_back(
            {Name(signal.name), signal.colour, signal.axis, 2, signal.shownAtStart});
    }
    return design;
}

} // namespace

TuningPlotPanel::TuningPlotPanel(QWidget* parent)
    : QWidget(parent), chart_(new charts::Chart(Design(), this)) {
    setObjectName(QStringLiteral("TuningPlotPanel"));
    chart_->setObjectName(QStringLiteral("chart1125"));
    chart_->setMinimumHeight(260);
    connect(chart_, &charts::Chart::MouseMoved, this,
            [this](Qt::KeyboardModifiers, int x, int) { OnMouseMoved(x); });
    // The model is told first, because ShowReadout() draws whatever state the model then holds.
    connect(chart_, &charts::Chart::MouseLeft, this, [this] {
        model_.PointerLeft();
        ShowReadout();
    });

    // The feedback and the buttons used while tuning under the chart; the axis boxes, set once
    // in a while, in a row below them, so the panel stays narrow beside the view's fields.
    auto* controls = new QHBoxLayout;
    controls->addWidget(BuildFeedbackFields(), 1);
    controls->addWidget(BuildButtons());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_, 1);
    layout->addLayout(controls);
    layout->addWidget(BuildAxisShowBoxes());
}

QWidget* TuningPlotPanel::BuildAxisShowBoxes() {
    const auto table = charts::TuningSignals();
    auto* group = new QGroupBox(QStringLiteral("Graph Series Axis Show"), this);
    auto* grid = new QGridLayout(group);
    // The boxes start unchecked, which matches the hidden axes of Design(). Five go in a row: box
    // 7 lands in row 1, column 2.
    for (std::size_t i = 0; i < kAxisShowBoxes.size(); ++i) {
        const AxisShowBox& box = kAxisShowBoxes[i];
        auto* check = new QCheckBox(Name(table[box.series].name), group);
        check->setObjectName(QStringLiteral("check%1").arg(box.id));
        // The index is captured by value, as the handler runs long after the loop variable is
        // gone.
        connect(check, &QCheckBox::toggled, this,
                [this, i](bool checked) { OnAxisShowToggled(i, checked); });
        axisShow_[i] = check;
        grid->addWidget(check, static_cast<int>(i / 5), static_cast<int>(i % 5));
    }
    return group;
}

QWidget* TuningPlotPanel::BuildFeedbackFields() {
    auto* group = new QGroupBox(QStringLiteral("Axis Feedback"), this);
    auto* grid = new QGridLayout(group);
    const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000000")) +
                          fontMetrics().averageCharWidth() * 2;
    for (std::size_t i = 0; i < kFeedbackFields.size(); ++i) {
        // Fields run down five rows, then continue in the next pair of columns: field 7
        // (LinPosSrc) gets row 2, its label in column 2 and its value in column 3.
        const int row = static_cast<int>(i % 5);
        const int column = static_cast<int>(i / 5) * 2;
        // Fields made for values that change with every sample.
        auto* field = new ReadoutField(group);
        field->setObjectName(QStringLiteral("edit%1").arg(kFeedbackFields[i].id));
        field->SetAlignment(Qt::AlignRight);
        field->setMinimumWidth(editWidth);
        feedback_[i] = field;
        auto* label = new QLabel(QLatin1String(kFeedbackFields[i].label), group);
        label->setBuddy(field);
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Shows the model's starting texts, so the fields are filled before the first sample arrives.
    const auto texts = model_.FeedbackTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        feedback_[i]->SetText(texts[i]);
    }
    return group;
}

QWidget* TuningPlotPanel::BuildButtons() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);

    freeze_ = new QPushButton(QStringLiteral("Freeze"), box);
    freeze_->setObjectName(QStringLiteral("button1120"));
    connect(freeze_, &QPushButton::clicked, this, &TuningPlotPanel::ToggleFreeze);
    column->addWidget(freeze_);

    auto* periodLabel = new QLabel(QStringLiteral("Update Period"), box);
    period_ = new QComboBox(box);
    period_->setObjectName(QStringLiteral("combo1115"));
    for (const int ms : machine::kTuningPeriods) {
        // The number of milliseconds is stored as item data; OnPeriodChosen() reads that and not
        // the caption.
        period_->addItem(QStringLiteral("%1 ms").arg(ms), ms);
    }
    // Selected before the signal is connected, since OnPeriodChosen() would otherwise run and
    // clear the plot during construction. The default has to be one of kTuningPeriods, or
    // findData() returns -1 and nothing is selected.
    period_->setCurrentIndex(period_->findData(machine::kTuningDefaultPeriod));
    periodLabel->setBuddy(period_);
    connect(period_, &QComboBox::currentIndexChanged, this, &TuningPlotPanel::OnPeriodChosen);
    column->addWidget(periodLabel);
    column->addWidget(period_);
    column->addStretch(1);

    auto* saveBitmap = new QPushButton(QStringLiteral("Save BMP..."), box);
    saveBitmap->setObjectName(QStringLiteral("button1171"));
    connect(saveBitmap, &QPushButton::clicked, this, &TuningPlotPanel::SaveBitmap);
    auto* saveData = new QPushButton(QStringLiteral("Save Data..."), box);
    saveData->setObjectName(QStringLiteral("button1170"));
    connect(saveData, &QPushButton::clicked, this, &TuningPlotPanel::SaveData);
    column->addWidget(saveBitmap);
    column->addWidget(saveData);
    buttons_ = box;
    return box;
}

void TuningPlotPanel::SetControlsEnabled(bool enabled, const QString& why) {
    // Disabling the box disables its whole column at once, but tooltips are not inherited that
    // way, so each child gets the reason. It is applied whatever the enabled state; an empty text
    // removes the tips.
    buttons_->setEnabled(enabled);
    for (QWidget* control : buttons_->findChildren<QWidget*>()) {
        control->setToolTip(why);
    }
}

void TuningPlotPanel::SetAxis(int axis) {
    // Choosing the current axis again leaves its plot and freeze state as they are.
    if (axis == model_.Axis()) {
        return;
    }
    model_.SetAxis(axis);
    // The model may refuse the axis, so it is asked again. The chart is cleared only after a real
    // change, because its points belong to the former axis.
    if (model_.Axis() == axis) {
        chart_->ClearAll();
        ShowFreezeState();
        ShowReadout();
    }
}

void TuningPlotPanel::SetScales(std::uint32_t linearResolution, std::uint32_t rotaryResolution,
                                float leadInUse) {
    // The scales go to the model alone; points already drawn are not touched here.
    model_.SetScales({linearResolution, rotaryResolution, leadInUse});
}

void TuningPlotPanel::OnFeedback(const machine::AxisFeedback& feedback) {
    // An empty result means the sample is not to be plotted: chart, fields and cursor then stay
    // unchanged.
    const auto intake = model_.OnFeedback(feedback);
    if (!intake) {
        return;
    }
    // Every series drops and gains its point in the same pass, so they keep equal lengths.
    // Removing the oldest before adding keeps a full series at its size. The row needs a value for
    // each chart series, since the series number indexes it.
    for (int series = 0; series < chart_->SeriesCount(); ++series) {
        if (intake->dropOldest) {
            chart_->DeletePoint(series, 0);
        }
        chart_->AddXY(series, intake->row.Seconds(),
                      intake->row.values[static_cast<std::size_t>(series)]);
    }
    const auto texts = model_.FeedbackTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        feedback_[i]->SetText(texts[i]);
    }
    chart_->SetCursorActive(intake->cursorVisible);
}

void TuningPlotPanel::ClearAndRedraw() {
    // The model comes first: the caption and the readout refreshed below are taken from it.
    model_.Clear();
    chart_->ClearAll();
    ShowFreezeState();
    ShowReadout();
}

void TuningPlotPanel::EndFreeze() {
    // Drawn points are kept; ending a freeze changes the model's state and the caption.
    model_.EndFreeze();
    ShowFreezeState();
}

void TuningPlotPanel::Freeze() {
    model_.Freeze();
    ShowFreezeState();
}

bool TuningPlotPanel::Frozen() const {
    return model_.Frozen();
}

void TuningPlotPanel::ToggleFreeze() {
    // The model decides the direction, not the caption, so a freeze set or ended from elsewhere is
    // toggled correctly.
    if (model_.Frozen()) {
        EndFreeze();
    } else {
        Freeze();
    }
}

// The caption always says what the button will do, also after a clear ended the freeze.
void TuningPlotPanel::ShowFreezeState() {
    freeze_->setText(model_.Frozen() ? QStringLiteral("Un-Freeze") : QStringLiteral("Freeze"));
}

void TuningPlotPanel::OnPeriodChosen(int index) {
    // Changing the period discards the history, so one plot does not mix rows taken at two
    // different periods.
    model_.SetPeriod(period_->itemData(index).toInt());
    ClearAndRedraw();
}

void TuningPlotPanel::OnMouseMoved(int x) {
    // Called for its effect: the model keeps the readout, and ShowReadout() fetches it from there.
    model_.CursorReadout(chart_->XAtPixel(x));
    ShowReadout();
}

void TuningPlotPanel::ShowReadout() {
    if (chart_->AnnotationText() != model_.Readout()) {
        chart_->SetAnnotationText(model_.Readout());
    }
    // Set even when the text is unchanged, because the cursor can appear or vanish on its own.
    chart_->SetCursorActive(model_.CursorShown());
}

void TuningPlotPanel::OnAxisShowToggled(std::size_t box, bool checked) {
    // The box leads to a series and the series to its axis, so other series on that axis are
    // affected as well.
    const int axis = charts::TuningSignals()[kAxisShowBoxes[box].series].axis;
    if (checked) {
        // The dialog opens with the range the axis has now, so Reset Range returns to that one.
        CTuningRangeSettingDlg dialog(chart_->AxisMinimum(axis), chart_->AxisMaximum(axis), this);
        if (dialog.exec() != QDialog::Accepted) {
            // Without the blocker, unchecking would call this handler again and make the axis
            // automatic. Cancel therefore hides the axis but leaves its scaling alone.
            const QSignalBlocker quiet(axisShow_[box]);
            axisShow_[box]->setChecked(false);
            checked = false;
        } else if (const auto range = machine::FixedRangeOf(dialog.Minimum(), dialog.Maximum())) {
            // Reached only when the two values form a fixed range. Otherwise the axis is still
            // shown, with the scaling it already had.
            chart_->SetAxisAutomatic(axis, false);
            chart_->SetAxisRange(axis, range->minimum, range->maximum);
        }
    } else {
        // Hiding an axis gives up its fixed range; its series are then scaled automatically again.
        chart_->SetAxisAutomatic(axis, true);
    }
    chart_->SetAxisVisible(axis, checked);
}

void TuningPlotPanel::SaveBitmap() {
    // Filters and extensions are parallel lists: the second filter, PNG, belongs to "png". The
    // suggested name holds the axis and the time at which the dialog opens.
    const auto path =
        AskSavePath(this, QStringLiteral("Save BMP"),
                    machine::TuningFileName(model_.Axis(), QDateTime::currentDateTime(), u"bmp"),
                    {QStringLiteral("*.BMP (*.bmp)"), QStringLiteral("PNG (*.png)")},
                    {QStringLiteral("bmp"), QStringLiteral("png")});
    // No path means there is nothing to write, so it ends without a message.
    if (!path) {
        return;
    }
    QString error;
    if (!chart_->SaveBitmap(*path, &error)) {
        QMessageBox::critical(this, QStringLiteral("Save BMP"),
                              QStringLiteral("Cannot write %1: %2").arg(*path, error));
        return;
    }
    // Sent after a successful write only; a failure has already returned above.
    emit Saved(QStringLiteral("Tuning plot saved to %1").arg(*path));
}

void TuningPlotPanel::SaveData() {
    const auto path =
        AskSavePath(this, QStringLiteral("Save Data"),
                    machine::TuningFileName(model_.Axis(), QDateTime::currentDateTime(), u"txt"),
                    {QStringLiteral("*.TXT (*.txt)"), QStringLiteral("CSV (UTF-8) (*.csv)")},
                    {QStringLiteral("txt"), QStringLiteral("csv")});
    if (!path) {
        return;
    }
    QString error;
    // The rows come from the model's history, not from the chart, and the chosen path decides the
    // format. Here the error text is shown as it stands, whereas SaveBitmap() puts the path in
    // front.
    if (!model_.SaveData(*path, machine::TuningDataFormatOf(*path), &error)) {
        QMessageBox::critical(this, QStringLiteral("Save Data"), error);
        return;
    }
    emit Saved(QStringLiteral("Tuning data saved to %1").arg(*path));
}

} // namespace velmora::app
