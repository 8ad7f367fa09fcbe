/*
 * Puts the zoom-motor tuning screen on widgets while presenter_ holds its state. Input from
 * sliders, edits and buttons goes to a presenter method, and ShowScreen then copies the resulting
 * screen back to the widgets; OnStatus and OnZoomParams bring in controller data the same way. The
 * builders register widgets by number in controls_, where ShowScreen looks them up, so they have
 * to run before it. The log session is held from construction on and released in the destructor,
 * and arriving parameters may open the settings grid.
 */
#include "app/zoom/CZoomTuningDlg.h"

#include "app/charts/Chart.h"
#include "app/zoom/CZoomDataReconstructDlg.h"
#include "app/zoom/CZoomSettingsDlg.h"
#include "machine/LogFolder.h"
#include "machine/zoomlog/ZoomLogSession.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

using machine::ZoomLivePlot;

charts::ChartDesign ZoomChartDesign() {
    charts::ChartDesign design;
    design.title = QStringLiteral("Zoom Tuning Data");
    struct Signal {
        const char* title;
        std::uint32_t rgb;
        double bandStart; // bands from the bottom: current, velocity, position at the top
        double bandEnd;
    };
    constexpr std::array<Signal, ZoomLivePlot::kSeries> kSignals = {{
        {"Pos Fdbk", 0xFF0000, 0.67, 1.0},
        {"Vel Fdbk", 0x008000, 0.34, 0.66},
        {"Current", 0x0000FF, 0.0, 0.33},
    }};
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        charts::ChartAxisDesign axis;
        axis.bandStart = kSignals[i].bandStart;
        axis.bandEnd = kSignals[i].bandEnd;
        axis.labelColour = charts::ChartColour::FromRgb(kSignals[i].rgb);
        axis.margin = 0.1;
        design.axes.push_back(axis);
        charts::ChartSeriesDesign series;
        series.title = QLatin1String(kSignals[i].title);
        series.colour = charts::ChartColour::FromRgb(kSignals[i].rgb);
        series.axis = static_cast<int>(i);
        series.lineWidth = 2;
        design.series.push_back(series);
    }
    design.pointsPerSeries = ZoomLivePlot::kPoints;
    return design;
}

// The number goes only into the object name here; the builders enter the edit in controls_
// themselves.
QLineEdit* NewEdit(QWidget* parent, int id, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    edit->setReadOnly(readOnly);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(90);
    return edit;
}

QSlider* NewSlider(QWidget* parent, int id) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QStringLiteral("slider%1").arg(id));
    // The slider knows only steps from 0 to 100. The handlers pass the bare step to the presenter
    // and ShowScreen sets the step it gives back, so no conversion to rad or rad/s belongs in this
    // class.
    slider->setRange(0, 100);
    slider->setMinimumWidth(200);
    return slider;
}

void SetText(QLineEdit* edit, const QString& text) {
    // Rewriting an unchanged text would move the cursor of someone typing.
    if (edit->text() != text) {
        edit->setText(text);
    }
}

} // namespace

CZoomTuningDlg::CZoomTuningDlg(machine::CommandPort& port, std::function<bool()> accessGranted,
                               std::function<void()> unlock, machine::ZoomLogSession& logs,
                               const machine::LogFolder& folder, QWidget* parent)
    : QDialog(parent), presenter_(port, std::move(accessGranted)), unlock_(std::move(unlock)),
      logs_(logs), folder_(folder), chart_(new charts::Chart(ZoomChartDesign(), this)) {
    // The zoom device is opened with the dialog; Start && Log tries again if it was missing.
    logs_.Hold();
    setObjectName(QStringLiteral("CZoomTuningDlg"));
    setWindowTitle(QStringLiteral("Zoom Motor Tuning"));
    setSizeGripEnabled(true);
    chart_->setObjectName(QStringLiteral("chart1221"));
    chart_->setMinimumSize(520, 380);
    connect(chart_, &charts::Chart::MouseMoved, this,
            [this](Qt::KeyboardModifiers, int x, int) { CursorMoved(x); });

    auto* left = new QVBoxLayout;
    left->addWidget(BuildCommandGroups());
    left->addWidget(BuildFeedbackGroup());
    left->addWidget(BuildButtons());
    left->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(chart_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // The action has no button or menu entry; adding it to the dialog is what makes its shortcut
    // work.
    auto* access = new QAction(this);
    access->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    connect(access, &QAction::triggered, this, [this] {
        // An empty std::function throws when called, so a caller that passes no unlock function is
        // allowed for here.
        if (unlock_) {
            unlock_();
        }
        // Access is read again after unlock_ has returned, and ShowScreen then applies the result
        // to the buttons.
        presenter_.RefreshAccess();
        ShowScreen();
    });
    addAction(access);

    // These come last because ShowScreen uses the sliders, edits, labels and numbered buttons
    // without testing for null.
    ShowScreen();
    DrawChart();
}

CZoomTuningDlg::~CZoomTuningDlg() {
    // Ends the hold taken in the constructor. logs_ is a reference, so the session has to outlive
    // the dialog.
    logs_.Release();
}

// Builds the position and velocity groups from one table, then wires both sliders and both edits
// to the presenter.
QWidget* CZoomTuningDlg::BuildCommandGroups() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    struct Group {
        const char* title;
        const char* unit;
        int sliderId;
        int editId;
        int minId;
        int maxId;
        // Addresses of the member pointers: the loop stores the new widgets through them, so
        // positionSlider_ and the others are set before the connections below use them.
        QSlider** slider;
        QLineEdit** edit;
    };
    const std::array<Group, 2> groups = {{
        {"Zoom Motor Position (Command)", "rad", 1068, 1214, 1217, 1218, &positionSlider_,
         &positionEdit_},
        {"Zoom Motor Velocity (Command)", "rad/s", 1071, 1215, 1219, 1220, &velocitySlider_,
         &velocityEdit_},
    }};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        auto* frame = new QGroupBox(QLatin1String(group.title), box);
        auto* grid = new QGridLayout(frame);
        *group.slider = NewSlider(frame, group.sliderId);
        *group.edit = NewEdit(frame, group.editId, false);
        auto* minLabel = new QLabel(frame);
        minLabel->setObjectName(QStringLiteral("label%1").arg(group.minId));
        auto* maxLabel = new QLabel(frame);
        maxLabel->setObjectName(QStringLiteral("label%1").arg(group.maxId));
        maxLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Position takes slots 0 and 1 and velocity 2 and 3, each minimum first. ShowScreen fills
        // the labels in the same order.
        limits_[2 * g] = minLabel;
        limits_[2 * g + 1] = maxLabel;
        grid->addWidget(*group.slider, 0, 0, 1, 2);
        grid->addWidget(minLabel, 1, 0);
        grid->addWidget(maxLabel, 1, 1);
        auto* editRow = new QHBoxLayout;
        editRow->addWidget(*group.edit);
        editRow->addWidget(new QLabel(QLatin1String(group.unit), frame));
        editRow->addStretch(1);
        grid->addLayout(editRow, 2, 0, 1, 2);
        controls_[group.sliderId] = *group.slider;
        controls_[group.editId] = *group.edit;
        column->addWidget(frame);
    }
    // A drag's release, a click on the groove, a key or a wheel step: each ends an interaction
    // and commands the value (the moves during a drag do not).
    const auto follow = [this](QSlider* slider, void (machine::ZoomTuningPresenter::*take)(int)) {
        connect(slider, &QSlider::sliderReleased, this, [this, slider, take] {
            (presenter_.*take)(slider->value());
            ShowScreen();
        });
        // Qt emits actionTriggered when the slider position has moved but value() has not yet
        // followed, so this handler reads sliderPosition(). On release the two agree and value()
        // will do.
        connect(slider, &QSlider::actionTriggered, this, [this, slider, take](int action) {
            // A move with the handle held down is a step of a drag, and sliderReleased will
            // command its final value.
            if (action == QAbstractSlider::SliderMove && slider->isSliderDown()) {
                return;
            }
            (presenter_.*take)(slider->sliderPosition());
            ShowScreen();
        });
    };
    follow(positionSlider_, &machine::ZoomTuningPresenter::PositionSliderReleased);
    follow(velocitySlider_, &machine::ZoomTuningPresenter::VelocitySliderReleased);
    // textEdited follows typing but not setText(), so the texts ShowScreen writes do not come back
    // as input. A keystroke only hands the text over; Enter is what commits it below.
    connect(positionEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { presenter_.PositionTextEdited(text); });
    connect(velocityEdit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { presenter_.VelocityTextEdited(text); });
    connect(positionEdit_, &QLineEdit::returnPressed, this, [this] {
        presenter_.PositionEntered();
        ShowScreen();
    });
    connect(velocityEdit_, &QLineEdit::returnPressed, this, [this] {
        presenter_.VelocityEntered();
        ShowScreen();
    });
    return box;
}

// Builds the read-only edits for position, velocity and current. Their slots 0 to 2 are the ones
// ShowScreen writes to.
QWidget* CZoomTuningDlg::BuildFeedbackGroup() {
    auto* frame = new QGroupBox(QStringLiteral("Feedback"), this);
    auto* grid = new QGridLayout(frame);
    const std::array<std::tuple<int, const char*, const char*>, 3> rows = {{
        {1074, "Position", "rad"},
        {1075, "Velocity", "rad/s"},
        {1076, "Current", "mA"},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [id, title, unit] = rows[i];
        feedback_[i] = NewEdit(frame, id, true);
        // A display that cannot take the focus stays out of the tab order between the controls.
        feedback_[i]->setFocusPolicy(Qt::NoFocus);
        controls_[id] = feedback_[i];
        const int row = static_cast<int>(i);
        grid->addWidget(new QLabel(QLatin1String(title), frame), row, 0);
        grid->addWidget(feedback_[i], row, 1);
        grid->addWidget(new QLabel(QLatin1String(unit), frame), row, 2);
    }
    return frame;
}

// Creates the button and enters it in controls_, so that ShowScreen can enable it by number.
// Placing it in a layout is left to the caller.
QPushButton* CZoomTuningDlg::AddButton(QWidget* parent, int id, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    controls_[id] = button;
    return button;
}

QWidget* CZoomTuningDlg::BuildButtons() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Wraps a presenter call so that the screen is redrawn right after it. The action is captured
    // by value because the slot is called long after this function has returned.
    const auto after = [this](auto action) {
        return [this, action] {
            action();
            ShowScreen();
        };
    };
    QPushButton* find = AddButton(box, 1192, QStringLiteral("Find Range"));
    connect(find, &QPushButton::clicked, this, after([this] { presenter_.FindRange(); }));
    QPushButton* settings = AddButton(box, 1193, QStringLiteral("Settings..."));
    // The grid is not opened here: OpenSettings runs from OnZoomParams, when the presenter answers
    // that the parameters just received call for it.
    connect(settings, &QPushButton::clicked, this, after([this] { presenter_.Settings(); }));
    QPushButton* start = AddButton(box, 1194, QStringLiteral("Start"));
    connect(start, &QPushButton::clicked, this, after([this] { presenter_.Start(); }));
    QPushButton* stop = AddButton(box, 1195, QStringLiteral("Stop"));
    connect(stop, &QPushButton::clicked, this, after([this] { presenter_.Stop(); }));
    // The doubled ampersand shows as a single one; a lone one would mark a shortcut letter. This
    // button has its own method because its failures are shown in a message box.
    QPushButton* log = AddButton(box, 1196, QStringLiteral("Start && Log"));
    connect(log, &QPushButton::clicked, this, &CZoomTuningDlg::StartAndLog);
    QPushButton* recover = AddButton(box, 1197, QStringLiteral("Recover Logging..."));
    // Opens the file dialog in the log folder. The presenter takes no part, so no redraw follows.
    connect(recover, &QPushButton::clicked, this,
            [this] { CZoomDataReconstructDlg::OpenReconstruction(this, folder_.Path()); });
    QPushButton* load = AddButton(box, 1198, QStringLiteral("Load Params"));
    connect(load, &QPushButton::clicked, this, after([this] { presenter_.LoadParams(); }));
    QPushButton* save = AddButton(box, 1199, QStringLiteral("Save Params"));
    connect(save, &QPushButton::clicked, this, after([this] { presenter_.SaveParams(); }));

    grid->addWidget(start, 0, 0);
    grid->addWidget(stop, 0, 1);
    grid->addWidget(log, 1, 0);
    grid->addWidget(recover, 1, 1);
    grid->addWidget(find, 2, 0);
    grid->addWidget(settings, 2, 1);
    grid->addWidget(load, 3, 0);
    grid->addWidget(save, 3, 1);
    logState_ = new QLabel(box);
    logState_->setObjectName(QStringLiteral("logState"));
    logState_->setWordWrap(true);
    // Lets the user select and copy the state text.
    logState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(logState_, 4, 0, 1, 2);
    message_ = new QLabel(box);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    grid->addWidget(message_, 5, 0, 1, 2);
    return box;
}

void CZoomTuningDlg::StartAndLog() {
    // A zoom device plugged in since the dialog opened is taken now.
    const bool deviceOpen = logs_.Hold();
    // An empty result means success. The log is started only then, and a failure of either step
    // ends in the same message below.
    std::optional<QString> failure = presenter_.StartAndLog(deviceOpen);
    if (!failure) {
        QString error;
        if (!logs_.StartLog(error)) {
            failure = error;
        }
    }
    // The message box blocks until it is closed, so the screen is brought up to date first.
    ShowScreen();
    if (failure) {
        QMessageBox::critical(this, windowTitle(), *failure);
    }
}

// Gives null for a number that was never registered. ShowScreen does not test for that, so a
// number added to its lists needs a registered widget.
QWidget* CZoomTuningDlg::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void CZoomTuningDlg::OnStatus(const link::MachineStatus& status) {
    // The presenter takes the status first, since both the screen and the chart are drawn from
    // what it holds.
    presenter_.OnStatus(status);
    ShowScreen();
    DrawChart();
}

void CZoomTuningDlg::OnZoomParams(const records::ZoomParams& params) {
    if (presenter_.OnZoomParams(params)) {
        OpenSettings();
    }
    ShowScreen();
}

void CZoomTuningDlg::OpenSettings() {
    if (settings_ != nullptr) {
        return; // the grid that is open already shows what was read
    }
    // The parameterButtons flag becomes the grid's editing permission, so access is refreshed
    // before the dialog is built.
    presenter_.RefreshAccess();
    // open(), not exec(): the parameters arrive inside the handling of a controller message,
    // which must not wait for the user.
    settings_ =
        new CZoomSettingsDlg(presenter_.Params(), presenter_.Screen().parameterButtons, this);
    // The dialog deletes itself after closing. That deletion is deferred, so the finished handler
    // can still read its values.
    settings_->setAttribute(Qt::WA_DeleteOnClose);
    connect(settings_, &QDialog::finished, this, [this](int result) {
        // Cancel is reported too, with false as the first argument, so the presenter learns of the
        // closing either way.
        presenter_.SettingsClosed(result == QDialog::Accepted, settings_->Values(),
                                  settings_->ChangedRows());
        ShowScreen();
    });
    settings_->open();
}

// Copies the presenter's whole screen to the widgets. It runs after user input and after
// controller messages alike, so it must not disturb a drag or typing in progress.
void CZoomTuningDlg::ShowScreen() {
    const machine::ZoomTuningScreen& s = presenter_.Screen();
    for (QWidget* control :
         {static_cast<QWidget*>(positionSlider_), static_cast<QWidget*>(velocitySlider_),
          static_cast<QWidget*>(positionEdit_), static_cast<QWidget*>(velocityEdit_), Control(1194),
          Control(1195), Control(1196), Control(1197)}) {
        control->setEnabled(s.live);
    }
    logState_->setText(logs_.StateText());
    message_->setText(s.message);
    // These follow parameterButtons rather than live, so they can be enabled while the motor
    // controls are not, and the reverse.
    for (int id : {1193, 1198, 1199}) {
        Control(id)->setEnabled(s.parameterButtons);
    }
    // A status arriving in the middle of a drag would otherwise pull the handle from under the
    // user's hand. setValue() emits neither of the signals connected to the presenter, so this
    // redraw commands nothing.
    if (!positionSlider_->isSliderDown()) {
        positionSlider_->setValue(s.positionSlider);
    }
    if (!velocitySlider_->isSliderDown()) {
        velocitySlider_->setValue(s.velocitySlider);
    }
    SetText(positionEdit_, s.positionCommand);
    SetText(velocityEdit_, s.velocityCommand);
    // The order has to match the slots given out in BuildCommandGroups.
    const std::array<const QString*, 4> limits = {&s.positionMin, &s.positionMax, &s.velocityMin,
                                                  &s.velocityMax};
    for (std::size_t i = 0; i < limits.size(); ++i) {
        limits_[i]->setText(*limits[i]);
    }
    SetText(feedback_[0], s.position);
    SetText(feedback_[1], s.velocity);
    SetText(feedback_[2], s.current);
    chart_->SetAnnotationText(s.annotation);
    chart_->SetCursorActive(s.cursorShown);
}

// Replaces the charted points with those the presenter holds now, series by series.
void CZoomTuningDlg::DrawChart() {
    const ZoomLivePlot& plot = presenter_.Plot();
    for (std::size_t series = 0; series < ZoomLivePlot::kSeries; ++series) {
        std::vector<double> xs;
        std::vector<double> ys;
        for (const machine::ZoomPlotPoint& point : plot.Points(series)) {
            xs.push_back(point.x);
            ys.push_back(point.y);
        }
        const int index = static_cast<int>(series);
        // Cleared first, so that nothing of the previous drawing stays beside the new points.
        chart_->Clear(index);
        chart_->AddArray(index, ys, xs);
    }
}

void CZoomTuningDlg::CursorMoved(int pixel) {
    // The presenter works in chart coordinates, so the pixel is converted first. Its answer, the
    // annotation and the cursor's visibility, reaches the chart through ShowScreen.
    presenter_.CursorMoved(chart_->XAtPixel(pixel));
    ShowScreen();
}

// Enter in an edit emits returnPressed and is then passed on to the dialog, where QDialog would
// click the default button and close the window. It is swallowed here while an edit has the focus;
// other keys, and Enter elsewhere, keep their usual effect.
void CZoomTuningDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && qobject_cast<QLineEdit*>(focusWidget()) != nullptr) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velmora::app
