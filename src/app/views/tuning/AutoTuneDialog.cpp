/*
 * Runs an automatic gain-tuning session for one axis and shows its curves, figures and result. A
 * worker thread runs the tuner and posts its phases and final report back as queued calls, so the
 * presenter and the widgets are touched on the dialog's own thread alone. A user action goes to
 * the presenter first, and Draw then copies the presenter's screen into the widgets; the charts
 * are refilled separately when a report arrives. The worker must be joined before the tuner it
 * uses is replaced or destroyed. Closing is refused while the presenter forbids it, and may first
 * write the old gains back to the controller.
 */
#include "app/views/tuning/AutoTuneDialog.h"

#include "app/charts/Chart.h"
#include "app/widgets/SavePathDialog.h"
#include "fileio/WholeFile.h"
#include "machine/autotune/AutoTuneCurves.h"
#include "machine/autotune/TuneReportText.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {
namespace {

namespace at = machine::autotune;
using charts::ChartColour;

// The two charts share these: kMeasured also draws the new gains' step, while kOld and kCommand
// belong to the step chart alone.
constexpr ChartColour kMeasured = ChartColour::FromRgb(0x1F77B4);
constexpr ChartColour kModel = ChartColour::FromRgb(0xFF7F0E);
constexpr ChartColour kLoop = ChartColour::FromRgb(0x2CA02C);
constexpr ChartColour kMarks = ChartColour::FromRgb(0xD62728);
constexpr ChartColour kOld = ChartColour::FromRgb(0x7F7F7F);
constexpr ChartColour kCommand = ChartColour::FromRgb(0xBCBD22);

// Bode: magnitude above, phase below; each measured, model and loop curve, then the marks.
enum BodeSeries { MeasuredDb, ModelDb, LoopDb, MarksDb, MeasuredDeg, ModelDeg, LoopDeg, MarksDeg };
// The values are positions in StepDesign's series list, and DrawCharts passes them to AddArray, so
// both orders must change together.
enum StepSeries { OldSteps, NewSteps, CommandSteps };

charts::ChartDesign BodeDesign() {
    charts::ChartDesign d;
    d.title = QStringLiteral("Bode: motor speed per amp, velocity loop");
    // The axes split the height into 0.52 to 1.0 for magnitude and 0.0 to 0.48 for phase, which
    // leaves a gap of 0.04 between them.
    d.axes = {{charts::AxisSide::Left, 0.52, 1.0}, {charts::AxisSide::Left, 0.0, 0.48}};
    // The order must match BodeSeries, whose values serve as series numbers: LoopDb is 2, the
    // third entry here. The number after the colour is the axis, 0 for the decibel series and 1
    // for the phase series.
    d.series = {
        {QStringLiteral("Measured |P| dB"), kMeasured, 0, 2, true, charts::SeriesStyle::Points},
        {QStringLiteral("Model |P| dB"), kModel, 0},
        {QStringLiteral("Loop |L| dB"), kLoop, 0},
        {QStringLiteral("Margins (dB)"), kMarks, 0, 6, true, charts::SeriesStyle::Points},
        {QStringLiteral("Measured phase \u00b0"), kMeasured, 1, 2, true,
         charts::SeriesStyle::Points},
        {QStringLiteral("Model phase \u00b0"), kModel, 1},
        {QStringLiteral("Loop phase \u00b0"), kLoop, 1},
        {QStringLiteral("Margins (\u00b0)"), kMarks, 1, 6, true, charts::SeriesStyle::Points}};
    d.pointLabels = true;
    d.linesOffThread = false;
    return d;
}

charts::ChartDesign StepDesign() {
    charts::ChartDesign d;
    d.title = QStringLiteral("Proof move: carriage position (mm) against ms");
    d.axes = {{}};
    // All three series use axis 0, so the two moves and the command can be compared on one
    // millimetre scale.
    d.series = {{QStringLiteral("Old gains"), kOld, 0},
                {QStringLiteral("New gains"), kMeasured, 0},
                {QStringLiteral("Command"), kCommand, 0, 1}};
    d.pointsPerSeries = 20000;
    d.linesOffThread = false;
    return d;
}

// Each point brings its own horizontal position, so the measured points and margin marks need not
// cover the whole grid of the curves.
void AddPoints(charts::Chart& chart, int series, const std::vector<at::GridPoint>& points) {
    for (const at::GridPoint& p : points) {
        chart.AddXY(series, p.index, p.value);
    }
}

// Stops at the shorter of the two lists: 200 values with 180 labels give 180 points, and an empty
// list adds nothing.
void AddCurve(charts::Chart& chart, int series, const std::vector<double>& values,
              const std::vector<QString>& labels) {
    for (std::size_t i = 0; i < values.size() && i < labels.size(); ++i) {
        chart.AddY(series, values[i], labels[i]);
    }
}

} // namespace

// The Build methods create the widgets, so they must all run before the form's texts are filled in
// and before Draw, which dereferences widgets from the form, progress, figures and button groups.
AutoTuneDialog::AutoTuneDialog(link::LinkContext& link, int axis, const QString& allowedWhy,
                               const at::AutoTuneForm& form, const at::EncoderScale& scale,
                               QWidget* parent)
    : QDialog(parent), presenter_(axis, allowedWhy), port_(link), scale_(scale) {
    setObjectName(QStringLiteral("dlgAutoTune"));
    setWindowTitle(presenter_.Screen().title);
    auto* top = new QHBoxLayout;
    auto* side = new QVBoxLayout;
    side->addWidget(BuildForm());
    side->addWidget(BuildProgress());
    side->addWidget(BuildFigures());
    side->addStretch(1);
    top->addLayout(side, 0);
    top->addWidget(BuildCharts(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(BuildButtons());

    fields_[0]->setText(form.position1);
    fields_[1]->setText(form.position2);
    fields_[2]->setText(form.speedCap);
    fields_[3]->setText(form.accelerationCap);
    fields_[4]->setText(form.currentPercent);
    preset_->setCurrentIndex(static_cast<int>(form.preset));
    resize(1200, 760);
    Draw();
}

// The worker uses members of this dialog, and destroying a std::thread that is still joinable ends
// the program, so the thread has to be joined here. The join blocks until Run returns. Calls the
// worker has queued but Qt has not yet delivered are dropped with the dialog, so Finish cannot run
// on a destroyed object.
AutoTuneDialog::~AutoTuneDialog() {
    // Never left running: the axis is stopped and the old gains written back before the
    // dialog goes.
    if (tuner_) {
        // Must come before the join, which would otherwise wait for the whole tuning run.
        tuner_->RequestStop();
    }
    JoinWorker();
}

QWidget* AutoTuneDialog::BuildForm() {
    auto* group = new QGroupBox(QStringLiteral("Travel Window and Caps"), this);
    auto* form = new QFormLayout(group);
    // A row's position is its index in fields_, on which the constructor and FormShown rely: 0 and
    // 1 are the positions, 2 the speed, 3 the acceleration and 4 the current percentage.
    const std::array<std::pair<const char*, const char*>, 5> rows = {{
        {"Position 1 (mm):", "One end of the travel the tuner may use (the view's Position 1)."},
        {"Position 2 (mm):", "The other end (the view's Position 2)."},
        {"Speed cap (mm/s):", "Empty: half the axis's trajectory speed limit."},
        {"Acceleration cap (mm/s\u00b2):", "Empty: the axis's trajectory acceleration limit."},
        {"Current cap (%):", "Of the amplifier's current limit, 10 to 100."},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        fields_[i] = new QLineEdit(group);
        fields_[i]->setObjectName(QStringLiteral("editAutoTune%1").arg(i));
        fields_[i]->setToolTip(QString::fromUtf8(rows[i].second));
        form->addRow(QString::fromUtf8(rows[i].first), fields_[i]);
    }
    preset_ = new QComboBox(group);
    preset_->setObjectName(QStringLiteral("comboAutoTunePreset"));
    // The entry's index is cast straight to and from TunePreset, so the order here has to follow
    // the enum's.
    preset_->addItems(
        {QStringLiteral("Gentle"), QStringLiteral("Standard"), QStringLiteral("Stiff")});
    preset_->setToolTip(QStringLiteral(
        "Every preset keeps at least 45\u00b0 of phase margin, 6 dB of gain margin and a "
        "closed-loop peak of 3 dB on both loops; Gentle keeps more and is slower, Stiff uses "
        "all of it."));
    form->addRow(QStringLiteral("Preset:"), preset_);
    return group;
}

QWidget* AutoTuneDialog::BuildProgress() {
    auto* group = new QGroupBox(QStringLiteral("Progress"), this);
    auto* layout = new QGridLayout(group);
    start_ = new QPushButton(QStringLiteral("Start..."), group);
    start_->setObjectName(QStringLiteral("buttonAutoTuneStart"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), group);
    cancel_->setObjectName(QStringLiteral("buttonAutoTuneCancel"));
    cancel_->setToolTip(QStringLiteral("Stops the axis and writes back the gains it had."));
    progress_ = new QLabel(group);
    busy_ = new QProgressBar(group);
    // A range of 0 to 0 makes Qt draw a moving bar without a percentage, as the length of a run is
    // not known; Draw shows the bar only while a run is going or stopping.
    busy_->setRange(0, 0);
    result_ = new QLabel(group);
    result_->setWordWrap(true);
    result_->setMinimumWidth(320);
    layout->addWidget(start_, 0, 0);
    layout->addWidget(cancel_, 0, 1);
    layout->addWidget(progress_, 1, 0, 1, 2);
    layout->addWidget(busy_, 2, 0, 1, 2);
    layout->addWidget(result_, 3, 0, 1, 2);
    connect(start_, &QPushButton::clicked, this, &AutoTuneDialog::Start);
    connect(cancel_, &QPushButton::clicked, this, &AutoTuneDialog::Cancel);
    return group;
}

// Row 0 holds the headings, so figure i stands in row i + 1, with its name in column 0, the old
// gains' value in 1 and the new gains' value in 2. The value labels stay empty until Draw fills
// them.
QWidget* AutoTuneDialog::BuildFigures() {
    auto* group = new QGroupBox(QStringLiteral("Proof Move"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Old gains"), group), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("New gains"), group), 0, 2);
    for (std::size_t i = 0; i < machine::kStepFigureFields; ++i) {
        const int row = static_cast<int>(i) + 1;
        grid->addWidget(
            new QLabel(machine::StepFigureLabel(static_cast<machine::StepFigureField>(i)), group),
            row, 0);
        oldFigures_[i] = new QLabel(group);
        newFigures_[i] = new QLabel(group);
        grid->addWidget(oldFigures_[i], row, 1);
        grid->addWidget(newFigures_[i], row, 2);
    }
    return group;
}

QWidget* AutoTuneDialog::BuildCharts() {
    charts_ = new QWidget(this);
    auto* layout = new QVBoxLayout(charts_);
    bode_ = new charts::Chart(BodeDesign(), charts_);
    bode_->setObjectName(QStringLiteral("chartAutoTuneBode"));
    steps_ = new charts::Chart(StepDesign(), charts_);
    steps_->setObjectName(QStringLiteral("chartAutoTuneSteps"));
    // The stretch factors 3 and 2 give the Bode chart, with its two stacked axes, about three
    // fifths of the height.
    layout->addWidget(bode_, 3);
    layout->addWidget(steps_, 2);
    return charts_;
}

// Nothing is connected to the box's own accepted and rejected signals. Each button's click is
// connected by itself, so the roles only affect how the buttons are placed.
QWidget* AutoTuneDialog::BuildButtons() {
    auto* box = new QDialogButtonBox(this);
    accept_ = box->addButton(QStringLiteral("Accept"), QDialogButtonBox::AcceptRole);
    accept_->setToolTip(QStringLiteral("Keeps the new gains in the controller's working copy."));
    revert_ = box->addButton(QStringLiteral("Revert"), QDialogButtonBox::ActionRole);
    revert_->setToolTip(QStringLiteral("Writes back the gains the axis had."));
    save_ = box->addButton(QStringLiteral("Save Report..."), QDialogButtonBox::ActionRole);
    close_ = box->addButton(QDialogButtonBox::Close);
    connect(accept_, &QPushButton::clicked, this, &AutoTuneDialog::Accept);
    // Revert does not draw, because reject also calls it and draws only after a failure. The
    // button therefore draws itself, and the outcome of the write shows in the presenter's result
    // text.
    connect(revert_, &QPushButton::clicked, this, [this] {
        Revert();
        Draw();
    });
    connect(save_, &QPushButton::clicked, this, &AutoTuneDialog::SaveReport);
    connect(close_, &QPushButton::clicked, this, &AutoTuneDialog::reject);
    return box;
}

// The texts are passed on as typed; Prepare turns them into a request or answers with an error
// text.
at::AutoTuneForm AutoTuneDialog::FormShown() const {
    at::AutoTuneForm form;
    form.position1 = fields_[0]->text();
    form.position2 = fields_[1]->text();
    form.speedCap = fields_[2]->text();
    form.accelerationCap = fields_[3]->text();
    form.currentPercent = fields_[4]->text();
    form.preset = static_cast<at::TunePreset>(preset_->currentIndex());
    return form;
}

void AutoTuneDialog::Start() {
    const at::PreparedRun run = presenter_.Prepare(FormShown());
    if (!run.request) {
        QMessageBox::warning(this, windowTitle(), run.error);
        return;
    }
    if (QMessageBox::question(this, windowTitle(), run.confirm) != QMessageBox::Yes) {
        return;
    }
    // The earlier thread must have ended before tuner_ is replaced, and assigning to a std::thread
    // that is still joinable would end the program.
    JoinWorker();
    // Comes before the worker exists, so the phase and report calls it queues reach a presenter
    // that already knows of the run.
    presenter_.Started();
    tuner_ = std::make_unique<at::AutoTuner>(port_, clock_);
    // May be called on the worker thread, so it only posts a copy of the phase; the presenter and
    // widgets change once the dialog's event loop takes the call. It is set before the thread
    // starts, so the worker never sees it change.
    tuner_->onPhase = [this](at::TunePhase phase) {
        QMetaObject::invokeMethod(
            this,
            [this, phase] {
                presenter_.OnPhase(phase);
                Draw();
            },
            Qt::QueuedConnection);
    };
    // The request is copied into the thread because run is a local of Start and is gone long
    // before the tuner ends. The report is moved into the queued call, which owns it until Finish
    // has read it.
    worker_ = std::thread([this, request = *run.request] {
        at::TuneReport report = tuner_->Run(request);
        QMetaObject::invokeMethod(
            this, [this, report = std::move(report)] { Finish(report); }, Qt::QueuedConnection);
    });
    Draw();
}

// Only asks the tuner to stop and does not wait, so the window stays responsive; the run ends for
// the dialog when Finish arrives with the report.
void AutoTuneDialog::Cancel() {
    if (tuner_) {
        tuner_->RequestStop();
    }
    presenter_.CancelRequested();
    Draw();
}

// The worker posts this call as its last step, so the join is short. The presenter must take the
// report before DrawCharts, which reads it back from there.
void AutoTuneDialog::Finish(const at::TuneReport& report) {
    JoinWorker();
    presenter_.Finished(report);
    DrawCharts();
    Draw();
}

// Passes through Started so that the presenter takes the same steps as for a real run, but with no
// thread and no controller traffic.
void AutoTuneDialog::ShowReport(const at::TuneReport& report) {
    presenter_.Started();
    presenter_.Finished(report);
    DrawCharts();
    Draw();
}

// QDialog::accept does not pass through reject, so no old gains are written back on this way out.
void AutoTuneDialog::Accept() {
    presenter_.Accepted();
    accept();
}

// Returns true when the presenter has nothing to write back. Otherwise it reads the whole tuning
// set, replaces this axis's entry and writes the set, so the other axes keep what the controller
// holds now. A failed read counts as a failed write, and the presenter is told either way.
bool AutoTuneDialog::Revert() {
    const std::optional<config::AxisTuningParams> gains = presenter_.RevertGains();
    if (!gains) {
        return true;
    }
    std::optional<config::AxisTuningSet> set = port_.ReadTuningSet();
    bool written = false;
    if (set) {
        set->at(static_cast<std::size_t>(presenter_.Axis())) = *gains;
        written = port_.WriteTuningSet(*set);
    }
    presenter_.Reverted(written);
    return written;
}

// The Close button, the Escape key and the window's own close box all end up here.
void AutoTuneDialog::reject() {
    if (!presenter_.Screen().closeEnabled) {
        return; // running: Cancel first
    }
    // Revert writes to the controller, so it is called only when the presenter asks for it. If it
    // fails, the dialog stays open with the result on show.
    if (presenter_.RevertOnClose() && !Revert()) {
        Draw();
        QMessageBox::warning(this, windowTitle(), presenter_.Screen().result);
        return;
    }
    QDialog::reject();
}

void AutoTuneDialog::SaveReport() {
    const std::optional<at::TuneReport>& report = presenter_.Report();
    if (!report) {
        return;
    }
    // Axes 0, 1 and 2 give the letters X, Y and Z, so a report for axis 1 is offered as
    // autotune-Y- followed by the date and time.
    const QString base =
        QStringLiteral("autotune-%1-%2")
            .arg(QChar(u'X' + presenter_.Axis()))
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const auto path =
        AskSavePath(this, QStringLiteral("Save Report"), base,
                    {QStringLiteral("PNG image (*.png)"), QStringLiteral("JSON (*.json)"),
                     QStringLiteral("Text (*.txt)")},
                    {QStringLiteral("png"), QStringLiteral("json"), QStringLiteral("txt")});
    if (!path) {
        return;
    }
    // The suffix alone picks the format, in either case; a suffix other than json or txt, or none,
    // gives a PNG.
    const QString suffix = QFileInfo(*path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("json")) {
        bytes = at::TuneReportJson(*report, presenter_.Axis());
    } else if (suffix == QLatin1String("txt")) {
        bytes = at::TuneReportText(*report, presenter_.Axis()).toUtf8();
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Pictures the whole dialog as it stands, with the form, the figures and both charts.
        grab().toImage().save(&buffer, "PNG");
    }
    QString error;
    // Empty bytes mean that the report could not be rendered: nothing is written, and as error is
    // then empty too, the general message is shown.
    if (bytes.isEmpty() || !fileio::WriteWholeFile(*path, bytes, &error)) {
        QMessageBox::critical(this, QStringLiteral("Save Report"),
                              error.isEmpty() ? QStringLiteral("The report could not be made.")
                                              : error);
    }
}

// Clears both charts first, so without a report they are left empty.
void AutoTuneDialog::DrawCharts() {
    bode_->ClearAll();
    steps_->ClearAll();
    const std::optional<at::TuneReport>& report = presenter_.Report();
    if (!report) {
        return;
    }
    const at::BodeCurves bode = at::BodeOf(*report, scale_);
    AddCurve(*bode_, ModelDb, bode.modelDb, bode.labels);
    AddCurve(*bode_, LoopDb, bode.loopDb, bode.labels);
    AddCurve(*bode_, ModelDeg, bode.modelDeg, bode.labels);
    AddCurve(*bode_, LoopDeg, bode.loopDeg, bode.labels);
    AddPoints(*bode_, MeasuredDb, bode.measuredDb);
    AddPoints(*bode_, MeasuredDeg, bode.measuredDeg);
    AddPoints(*bode_, MarksDb, bode.marginMarksDb);
    AddPoints(*bode_, MarksDeg, bode.marginMarksDeg);
    bode_->SetAnnotationText(bode.marginText);

    const at::StepCurves steps = at::StepsOf(*report, scale_);
    // The values go first and their horizontal positions second: millimetres against milliseconds.
    steps_->AddArray(OldSteps, steps.oldGains.mm, steps.oldGains.ms);
    steps_->AddArray(NewSteps, steps.newGains.mm, steps.newGains.ms);
    steps_->AddArray(CommandSteps, steps.command.mm, steps.command.ms);
}

// Must follow each change of the presenter. It leaves the charts alone, so phase changes do not
// refill them and the last report's curves stay up until the next one arrives.
void AutoTuneDialog::Draw() {
    const at::AutoTuneScreen& s = presenter_.Screen();
    for (QLineEdit* field : fields_) {
        field->setEnabled(s.formEnabled);
    }
    preset_->setEnabled(s.formEnabled);
    start_->setEnabled(s.startEnabled);
    start_->setToolTip(s.startWhy);
    cancel_->setEnabled(s.cancelEnabled);
    // Stopping counts as running, because after Cancel the tuner still has to finish.
    const bool running =
        s.stage == at::AutoTuneStage::Running || s.stage == at::AutoTuneStage::Stopping;
    busy_->setVisible(running);
    progress_->setText(s.progress);
    result_->setText(s.result);
    for (std::size_t i = 0; i < oldFigures_.size(); ++i) {
        oldFigures_[i]->setText(s.oldFigures[i]);
        newFigures_[i]->setText(s.newFigures[i]);
    }
    accept_->setEnabled(s.acceptEnabled);
    revert_->setEnabled(s.revertEnabled);
    save_->setEnabled(s.saveEnabled);
    close_->setEnabled(s.closeEnabled);
}

// Does nothing when no thread was started or it has been joined already, so callers need not
// check. Otherwise it blocks its caller until Run has returned.
void AutoTuneDialog::JoinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

} // namespace velmora::app
