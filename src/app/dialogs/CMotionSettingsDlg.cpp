/*
 * Edits the motion parameters of three axes in a grid and their direction flags in check boxes,
 * with a machine::MotionSettingsForm holding the values. A finished cell edit goes into the form
 * at once, while the boxes are stored only by accept. A left-button release passes the selected
 * column to the form, which decides whether another baseline is shown. The form also decides
 * whether the controls are enabled, and ApplyEnabling carries that to the widgets.
 */
#include "app/dialogs/CMotionSettingsDlg.h"

#include "app/grid/GridView.h"
#include "app/grid/MotionSettingsGrid.h"
#include "app/grid/SettingsGridStyle.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velmora::app {
namespace {

// The nine boxes are numbered from here, three per axis; BuildBoxes and Box both rely on that
// order.
constexpr int kFirstBoxId = 3417;
constexpr int kGridId = 1083;

// A scroll area whose vertical steps follow its range; QScrollArea sets the page step to the
// viewport's height whenever it or the content is resized, so the steps are set after it.
class SteppedScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        ApplySteps();
    }
    // QScrollArea filters its content's events and updates the bar's range when the content is
    // resized. The base call must come first, so that ApplySteps sees the new maximum; its result
    // is passed on and the event is not swallowed.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool taken = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize) {
            ApplySteps();
        }
        return taken;
    }
    // A wheel notch moves by one line step (the bar keeps the position within its range).
    void wheelEvent(QWheelEvent* event) override {
        QScrollBar* bar = verticalScrollBar();
        // One notch is 120 units. A delta of 240 gives 2 and moves up two line steps; -120 gives
        // -1 and moves down one.
        const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
        bar->setValue(bar->value() - notches * bar->singleStep());
        event->accept();
    }

private:
    void ApplySteps() {
        QScrollBar* bar = verticalScrollBar();
        // The maximum is the furthest scroll position, so it changes with the height of the
        // viewport as well as of the content; both resize paths therefore come here.
        const machine::ScrollSteps steps = machine::DialogScrollSteps(bar->maximum());
        bar->setSingleStep(steps.line);
        bar->setPageStep(steps.page);
    }
};

} // namespace

CMotionSettingsDlg::CMotionSettingsDlg(machine::MotionSettingsForm form,
                                       std::function<bool()> unlock, QWidget* parent)
    : QDialog(parent), form_(std::move(form)), unlock_(std::move(unlock)),
      table_(grid::NewMotionSettingsGrid()) {
    setWindowTitle(machine::MotionSettingsForm::Caption());
    table_->SetCentred(true);
    grid::ShowMotionBaseline(*table_, form_.Baseline(), form_.BaselineAxis());
    grid::ShowMotionValues(*table_, form_.Current());
    // Connected after the grid has been filled, so the first filling cannot write back into the
    // form.
    connect(table_.get(), &grid::GridTable::EditEnded, this, [this] {
        // Starts from the form's present values, so that anything ReadMotionValues does not set
        // stays as it was.
        machine::MotionSettings values = form_.Current();
        grid::ReadMotionValues(*table_, values);
        form_.OnCellsRead(values);
    });

    // Created without a parent; scroll_->setWidget takes ownership of it below, and with it of the
    // boxes, the grid view and the buttons.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(BuildBoxes());
    view_ = new grid::GridView(table_.get(), content);
    view_->setObjectName(QStringLiteral("grid%1").arg(kGridId));
    view_->viewport()->installEventFilter(this);
    // The corner above the labels belongs to the header row.
    view_->setStyleSheet(QStringLiteral("QTableCornerButton::section { background: #%1; }")
                             .arg(grid::kHeaderBackground, 6, 16, QLatin1Char('0')));
    column->addWidget(view_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("button1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);

    // The grid shows all its rows; the dialog scrolls over it instead.
    scroll_ = new SteppedScrollArea(this);
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    // Must precede the size hints read below, because the grid's fixed size is part of the
    // content's height and width.
    FitGridToRows();

    auto* access = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), this);
    // A missing unlock function or a refused prompt changes nothing. Once access is granted the
    // form is told first, since ApplyEnabling asks it for the new state.
    connect(access, &QShortcut::activated, this, [this] {
        if (unlock_ && unlock_()) {
            form_.OnAccessGranted();
            ApplyEnabling();
        }
    });
    ApplyEnabling();

    const int width =
        content->sizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width() + 4;
    int height = content->sizeHint().height() + 4;
    // Caps the height at four fifths of the available screen, so 1080 pixels allow 864 and the
    // rest is scrolled. The parent's screen is preferred, as the dialog opens over it; without a
    // screen the height stays uncapped.
    if (const QScreen* screen = parent != nullptr ? parent->screen() : this->screen()) {
        height = std::min(height, screen->availableGeometry().height() * 4 / 5);
    }
    resize(width, height);
}

// The grid's view goes before the table it shows.
CMotionSettingsDlg::~CMotionSettingsDlg() {
    view_->viewport()->removeEventFilter(this);
    // Child widgets would otherwise be destroyed in the QWidget base destructor, after the member
    // table_ is already gone. Deleting the scroll area here takes the view with it while the table
    // still exists.
    delete scroll_;
}

// Sets the boxes from the form and records each in boxes_ by axis and flag. It must run before
// ApplyEnabling, which dereferences all nine pointers.
QWidget* CMotionSettingsDlg::BuildBoxes() {
    auto* group = new QGroupBox(QStringLiteral("Axis Direction Value"));
    auto* row = new QHBoxLayout(group);
    static const std::array<const char*, 3> kAxes = {"X Axis", "Y Axis", "Z Axis"};
    static const std::array<const char*, 3> kFlags = {
        "Swap Linear Direction", "Swap Rotary Direction", "Swap Motor Direction"};
    const machine::SwapBoxes checked = form_.CheckBoxes();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        auto* box = new QGroupBox(QLatin1String(kAxes[axis]));
        auto* flags = new QVBoxLayout(box);
        for (std::size_t flag = 0; flag < 3; ++flag) {
            auto* check = new QCheckBox(QLatin1String(kFlags[flag]));
            check->setObjectName(
                QStringLiteral("check%1").arg(kFirstBoxId + static_cast<int>(axis * 3 + flag)));
            check->setChecked(checked[axis][flag]);
            flags->addWidget(check);
            boxes_[axis][flag] = check;
        }
        row->addWidget(box);
    }
    return group;
}

// Every row on screen without the grid's own scrolling.
void CMotionSettingsDlg::FitGridToRows() {
    // Columns are sized before rows, because a row's height can depend on the width its text has.
    // The sums then use the final sizes.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->resizeColumnsToContents();
    view_->resizeRowsToContents();
    const int frame = 2 * view_->frameWidth();
    // With a header of 24, a frame of 1 on each side and three rows of 20, the height comes to 24
    // + 2 + 60 = 86.
    int height = view_->horizontalHeader()->sizeHint().height() + frame;
    for (int row = 0; row < view_->model()->rowCount(); ++row) {
        height += view_->rowHeight(row);
    }
    int width = view_->verticalHeader()->sizeHint().width() + frame;
    for (int c = 0; c < view_->model()->columnCount(); ++c) {
        width += view_->columnWidth(c);
    }
    view_->setFixedSize(width, height);
}

void CMotionSettingsDlg::ApplyEnabling() {
    const bool enabled = form_.ControlsEnabled();
    table_->SetEnabled(enabled);
    for (const auto& axis : boxes_) {
        for (QCheckBox* box : axis) {
            box->setEnabled(enabled);
        }
    }
}

// Reverses the numbering of BuildBoxes: 3422 gives 5, hence axis 1 and flag 2, the motor box of Y.
// An id outside the nine gives null.
QCheckBox* CMotionSettingsDlg::Box(int id) const {
    const int at = id - kFirstBoxId;
    if (at < 0 || at >= 9) {
        return nullptr;
    }
    return boxes_[static_cast<std::size_t>(at / 3)][static_cast<std::size_t>(at % 3)];
}

// Cancel skips this, but cells edited before it are already in the form. The dialog's result, not
// a difference in Form(), therefore tells whether the user confirmed.
void CMotionSettingsDlg::accept() {
    machine::SwapBoxes boxes{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t flag = 0; flag < 3; ++flag) {
            boxes[axis][flag] = boxes_[axis][flag]->isChecked();
        }
    }
    form_.SaveCheckBoxes(boxes);
    QDialog::accept();
}

// Passes the selected cell's column, or nothing when no cell is selected. The baseline is redrawn
// only when the form reports a change by returning true.
void CMotionSettingsDlg::SelectBaselineFromSelection() {
    const auto selected = view_->SelectedCell();
    if (form_.OnMouseReleased(selected ? std::optional<int>(selected->column) : std::nullopt)) {
        grid::ShowMotionBaseline(*table_, form_.Baseline(), form_.BaselineAxis());
    }
}

// The grid's cells take the mouse before the dialog does.
bool CMotionSettingsDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only observes the release: the base result is returned, so the grid still handles the click
    // itself.
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        SelectBaselineFromSelection();
    }
    return QDialog::eventFilter(watched, event);
}

// Receives releases that the child widgets leave unhandled, and applies the same selection step to
// them.
void CMotionSettingsDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        SelectBaselineFromSelection();
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace velmora::app
