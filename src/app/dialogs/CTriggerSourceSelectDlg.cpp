/*
 * Edits synchronization settings through a form object that holds the state and decides what is
 * enabled. The constructor copies the form, builds the widgets and calls Show once they all exist.
 * From then on, a click on a signal, edge, mode or routing control passes its value to form_ and
 * calls Show, which reads the form back into the widgets because one change can affect others.
 * Typed texts go to the form without a Show. On OK, accept asks the form for a record and stores
 * it in settings_; the log conversion runs apart from the form.
 */
#include "app/dialogs/CTriggerSourceSelectDlg.h"

#include "machine/triggers/TriggerLogConversion.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora::app {
namespace {

using machine::SyncSignal;

constexpr std::size_t kInputCount = machine::kSyncInputCount;
constexpr std::size_t kOutputCount = machine::kSyncOutputCount;

// The control numbers of a signal's check box and of its Rising button (Falling is one more).
int BoxId(std::size_t index) {
    // The ids skip two numbers after index 9: index 9 gives 1256, index 10 gives 1259.
    return index <= 9 ? 1247 + static_cast<int>(index) : 1249 + static_cast<int>(index);
}
int RisingId(SyncSignal signal) {
    const auto index = static_cast<int>(signal);
    switch (signal) {
    case SyncSignal::SyncInWl:
        return 1296;
    case SyncSignal::SyncInLaser:
        return 1294;
    case SyncSignal::SyncProbe:
        return 1298;
    default:
        break;
    }
    // For a signal the switch did not catch, ids advance by two to leave the next number for
    // Falling: index 3 gives 1286, index 12 gives 1310.
    return index < 9 ? 1280 + 2 * index : 1306 + 2 * (index - 10);
}
constexpr int kHaltRisingId = 1300;
constexpr int kFirstDelayId = 1385;
constexpr int kFirstModeId = 1227;
// First ids for channels 1 and 2. The output ranges start 8 apart and the input ranges 10 apart,
// so a channel with more than 8 outputs, or more than 9 inputs besides "None", would run into the
// next range.
constexpr std::array<int, 2> kFirstOutputId = {1348, 1356};
constexpr std::array<int, 2> kNoInputId = {1364, 1374};

// The list name of a signal: its caption without the channel mark.
QString ListName(SyncSignal signal) {
    QString caption = machine::SyncSignalCaption(signal);
    caption.remove(QStringLiteral(" (*)"));
    return caption;
}

template <typename W> W* Named(W* widget, int id, const char* kind) {
    widget->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id));
    return widget;
}

// Takes over a state from the form without the button's own toggled signal, whose handler would
// call Show again. Only this button is blocked, not its button group or a partner it unchecks;
// their handlers merely hand the form the state it already has.
void SetChecked(QAbstractButton* button, bool checked) {
    const QSignalBlocker block(button);
    button->setChecked(checked);
}

} // namespace

CTriggerSourceSelectDlg::CTriggerSourceSelectDlg(const machine::SyncSettingsForm& form,
                                                 std::array<std::uint16_t, 2> channelInputs,
                                                 QString logFolder, QWidget* parent)
    : QDialog(parent), form_(form), channelInputs_(channelInputs),
      logFolder_(std::move(logFolder)) {
    setObjectName(QStringLiteral("CTriggerSourceSelectDlg"));
    setWindowTitle(QStringLiteral("Synchronization Settings"));

    none_ = Named(new QCheckBox(QStringLiteral("None"), this), 1246, "check");
    connect(none_, &QCheckBox::toggled, this, [this](bool checked) {
        form_.SetNone(checked);
        Show();
    });

    constexpr auto kXLin = static_cast<std::size_t>(SyncSignal::XLinEnc);
    auto* signalColumns = new QHBoxLayout;
    // The two calls split the signals at kXLin without gap or overlap, so each entry of signals_
    // gets its widgets. SyncProbe has to lie in the first range, the one built with withHalt: Show
    // uses the HALT widgets without a null check.
    signalColumns->addWidget(BuildSignals(0, kXLin, true, QStringLiteral("Inputs and lines")));
    signalColumns->addWidget(BuildSignals(kXLin, machine::kSyncSignalCount, false,
                                          QStringLiteral("Encoders and outputs")));

    saveToFile_ =
        Named(new QCheckBox(QStringLiteral("Save Trigger Data to File"), this), 1397, "check");
    connect(saveToFile_, &QCheckBox::toggled, this,
            [this](bool checked) { form_.SetSaveToFile(checked); });
    auto* convert = Named(new QPushButton(QStringLiteral("Convert Trigger Log to CSV..."), this),
                          1398, "button");
    // Push buttons in a dialog can become its default on focus; switching that off keeps Enter
    // from opening the file chooser.
    convert->setAutoDefault(false);
    connect(convert, &QPushButton::clicked, this, &CTriggerSourceSelectDlg::ConvertLog);

    auto* right = new QVBoxLayout;
    right->addWidget(BuildTrigger());
    right->addWidget(BuildChannels());
    right->addWidget(saveToFile_);
    right->addWidget(convert, 0, Qt::AlignLeft);
    right->addStretch(1);

    auto* note = new QLabel(QStringLiteral("NOTE:                                Each one of the "
                                           "signals marked with '*' requires an input/output "
                                           "channel selection to operate."),
                            this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTriggerSourceSelectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTriggerSourceSelectDlg::reject);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(none_);
    left->addLayout(signalColumns);
    body->addLayout(left, 3);
    body->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addWidget(note);
    layout->addWidget(buttons);
    Show();
}

// Adds one grid row per signal in the half-open range from first to last. Row 0 holds the delay
// heading, so signals start at row 1; the HALT row, if wanted, goes directly below SyncProbe and
// moves the later signals down by one.
QGroupBox* CTriggerSourceSelectDlg::BuildSignals(std::size_t first, std::size_t last, bool withHalt,
                                                 const QString& title) {
    auto* group = new QGroupBox(title, this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Delay (µs)"), group), 0, 3);
    int row = 1;
    for (std::size_t index = first; index < last; ++index) {
        const auto signal = static_cast<SyncSignal>(index);
        AddSignalRow(grid, row++, signal);
        if (withHalt && signal == SyncSignal::SyncProbe) {
            haltLabel_ = new QLabel(QStringLiteral("HALT (PROBE)"), group);
            haltLabel_->setIndent(fontMetrics().horizontalAdvance(QStringLiteral("M")) * 2);
            grid->addWidget(haltLabel_, row, 0);
            haltRising_ = AddEdgePair(grid, row, kHaltRisingId, haltFalling_);
            // Falling alone is connected: choosing Rising unchecks it, so this handler also runs
            // then, with false.
            connect(haltFalling_, &QRadioButton::toggled, this, [this](bool falling) {
                form_.SetHaltFalling(falling);
                Show();
            });
            ++row;
        }
    }
    // An empty column and an empty row past the last signal take the spare space, which keeps the
    // rows packed at the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(row, 1);
    return group;
}

// Returns the Rising button and stores the Falling one through the reference, so the caller can
// connect to it right after the call.
QRadioButton* CTriggerSourceSelectDlg::AddEdgePair(QGridLayout* grid, int row, int id,
                                                   QRadioButton*& falling) {
    auto* parent = grid->parentWidget();
    auto* rising = Named(new QRadioButton(QStringLiteral("Rising"), parent), id, "radio");
    falling = Named(new QRadioButton(QStringLiteral("Falling"), parent), id + 1, "radio");
    // Radio buttons with the same parent exclude each other by default. A group for each pair
    // limits this to its two buttons; without it, one edge choice would clear those of the other
    // signals in the box.
    auto* pair = new QButtonGroup(parent);
    pair->addButton(rising);
    pair->addButton(falling);
    grid->addWidget(rising, row, 1);
    grid->addWidget(falling, row, 2);
    return rising;
}

void CTriggerSourceSelectDlg::AddSignalRow(QGridLayout* grid, int row, SyncSignal signal) {
    const auto index = static_cast<std::size_t>(signal);
    SignalRow& line = signals_[index];
    line.box = Named(new QCheckBox(machine::SyncSignalCaption(signal), grid->parentWidget()),
                     BoxId(index), "check");
    grid->addWidget(line.box, row, 0);
    line.rising = AddEdgePair(grid, row, RisingId(signal), line.falling);
    connect(line.box, &QCheckBox::toggled, this, [this, signal](bool checked) {
        form_.SetChecked(signal, checked);
        Show();
    });
    connect(line.falling, &QRadioButton::toggled, this, [this, signal](bool falling) {
        form_.SetFalling(signal, falling);
        Show();
    });
    // A signal without a delay keeps a null line.delay, which Show checks before use.
    if (const auto delay = machine::SyncDelayOf(signal)) {
        line.delay = Named(new QLineEdit(grid->parentWidget()),
                           kFirstDelayId + static_cast<int>(*delay), "edit");
        line.delay->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 9);
        line.delay->setText(form_.Delay(*delay));
        // The field is also filed by delay index, because accept gets that index and not the
        // signal when a delay is refused.
        delays_.at(*delay) = line.delay;
        // textEdited fires for typing only, not for setText, so filling the field from code does
        // not write back to the form.
        connect(line.delay, &QLineEdit::textEdited, this,
                [this, d = *delay](const QString& text) { form_.SetDelay(d, text); });
        grid->addWidget(line.delay, row, 3);
    }
}

QGroupBox* CTriggerSourceSelectDlg::BuildTrigger() {
    auto* group = new QGroupBox(QStringLiteral("Trigger Mode"), this);
    auto* grid = new QGridLayout(group);
    // The position of a caption is its button id and is cast to records::TriggerMode, so the order
    // must follow that enum's values. "Periodic (Counted)" at 3 gets id 1230 and sits in row 1,
    // column 1.
    const std::array<const char*, 5> captions = {"None", "One Shot", "Periodic",
                                                 "Periodic (Counted)", "Continuous"};
    auto* choice = new QButtonGroup(group);
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        modes_[i] = Named(new QRadioButton(QLatin1String(captions[i]), group),
                          kFirstModeId + static_cast<int>(i), "radio");
        choice->addButton(modes_[i], static_cast<int>(i));
        grid->addWidget(modes_[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    connect(choice, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change of mode reports twice, once for the button that goes off and once for the one
        // that comes on; only the second carries the new mode.
        if (checked) {
            form_.SetMode(static_cast<records::TriggerMode>(id));
            Show();
        }
    });
    hz_ = Named(new QLineEdit(form_.Hz(), group), 1072, "edit");
    count_ = Named(new QLineEdit(form_.Count(), group), 1073, "edit");
    connect(hz_, &QLineEdit::textEdited, this, [this](const QString& text) { form_.SetHz(text); });
    connect(count_, &QLineEdit::textEdited, this,
            [this](const QString& text) { form_.SetCount(text); });
    auto* numbers = new QGridLayout;
    numbers->addWidget(new QLabel(QStringLiteral("Frequency (Hz):"), group), 0, 0);
    numbers->addWidget(hz_, 0, 1);
    numbers->addWidget(new QLabel(QStringLiteral("Count:"), group), 1, 0);
    numbers->addWidget(count_, 1, 1);
    grid->addLayout(numbers, 3, 0, 1, 2);
    return group;
}

// Builds one grid with outputs on the left (names in column 0, channels in 1 and 2) and inputs on
// the right (names in column 3, channels in 4 and 5). Outputs are check boxes, so several can
// share a channel; inputs are radio buttons grouped per channel, so one choice excludes the
// others.
QGroupBox* CTriggerSourceSelectDlg::BuildChannels() {
    auto* group = new QGroupBox(QStringLiteral("Channels"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("<b>LB --&gt; ZB</b>"), group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("<b>LB &lt;-- ZB</b>"), group), 0, 3);
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const QString title = QStringLiteral("Ch %1").arg(channel + 1);
        const int column = static_cast<int>(channel) + 1;
        grid->addWidget(new QLabel(title, group), 1, column, Qt::AlignHCenter);
        grid->addWidget(new QLabel(title, group), 1, column + 3, Qt::AlignHCenter);
        for (std::size_t j = 0; j < kOutputCount; ++j) {
            // A reference to the array slot, so the assignment below stores the new box where Show
            // looks for it.
            auto*& box = outputs_[channel][j];
            box =
                Named(new QCheckBox(group), kFirstOutputId[channel] + static_cast<int>(j), "check");
            box->setToolTip(QStringLiteral("Route %1 on LB --> ZB channel %2")
                                .arg(ListName(machine::SyncOutputSignal(j)))
                                .arg(channel + 1));
            connect(box, &QCheckBox::toggled, this, [this, channel, j](bool routed) {
                form_.SetOutputRouted(channel, j, routed);
                Show();
            });
            grid->addWidget(box, static_cast<int>(j) + 2, column, Qt::AlignHCenter);
        }
        auto* choice = new QButtonGroup(group);
        for (std::size_t k = 0; k <= kInputCount; ++k) {
            auto*& button = inputs_[channel][k];
            button =
                Named(new QRadioButton(group), kNoInputId[channel] + static_cast<int>(k), "radio");
            button->setToolTip(
                k == 0 ? QStringLiteral("No input on LB <-- ZB channel %1").arg(channel + 1)
                       : QStringLiteral("Route %1 on LB <-- ZB channel %2")
                             .arg(ListName(machine::SyncInputSignal(k - 1)))
                             .arg(channel + 1));
            choice->addButton(button, static_cast<int>(k));
            grid->addWidget(button, static_cast<int>(k) + 2, column + 3, Qt::AlignHCenter);
        }
        connect(choice, &QButtonGroup::idToggled, this, [this, channel](int id, bool checked) {
            if (checked) {
                // Id 0 is "None" and becomes an empty optional; the other ids are one above the
                // input index, so id 3 routes input 2.
                form_.SetInput(channel,
                               id == 0 ? std::nullopt : std::optional<std::size_t>(id - 1));
                Show();
            }
        });
    }
    for (std::size_t j = 0; j < kOutputCount; ++j) {
        grid->addWidget(new QLabel(ListName(machine::SyncOutputSignal(j)), group),
                        static_cast<int>(j) + 2, 0);
    }
    grid->addWidget(new QLabel(QStringLiteral("None"), group), 2, 3);
    for (std::size_t k = 0; k < kInputCount; ++k) {
        // Inputs start one row lower than outputs because "None" takes row 2: input 0 has its name
        // and its buttons in row 3.
        grid->addWidget(new QLabel(ListName(machine::SyncInputSignal(k)), group),
                        static_cast<int>(k) + 3, 3);
    }
    grid->setColumnMinimumWidth(3, fontMetrics().horizontalAdvance(QStringLiteral("SYNC_IN "
                                                                                  "(LASER)")));
    return group;
}

// Copies checks, choices and enabled states from the form to the widgets. The delay, frequency and
// count texts are left alone: they are set when the fields are built and afterwards change by
// typing, so the cursor is not disturbed.
void CTriggerSourceSelectDlg::Show() {
    SetChecked(none_, form_.None());
    for (std::size_t index = 0; index < signals_.size(); ++index) {
        const auto signal = static_cast<SyncSignal>(index);
        SignalRow& line = signals_[index];
        SetChecked(line.box, form_.Checked(signal));
        line.box->setEnabled(form_.SignalEnabled(signal));
        const bool edge = form_.EdgeEnabled(signal);
        // Checking the wanted button is enough, as the pair's group unchecks the other; a checked
        // button in an exclusive group cannot be unchecked directly.
        SetChecked(form_.Falling(signal) ? line.falling : line.rising, true);
        line.rising->setEnabled(edge);
        line.falling->setEnabled(edge);
        if (line.delay != nullptr) {
            line.delay->setEnabled(edge);
        }
    }
    const bool halt = form_.HaltEnabled();
    haltLabel_->setEnabled(halt);
    haltRising_->setEnabled(halt);
    haltFalling_->setEnabled(halt);
    SetChecked(form_.HaltFalling() ? haltFalling_ : haltRising_, true);

    const auto mode = static_cast<std::size_t>(form_.Mode());
    for (std::size_t i = 0; i < modes_.size(); ++i) {
        modes_[i]->setEnabled(form_.ModeEnabled());
        if (i == mode) {
            SetChecked(modes_[i], true);
        }
    }
    hz_->setEnabled(form_.HzEnabled());
    count_->setEnabled(form_.CountEnabled());

    for (std::size_t channel = 0; channel < 2; ++channel) {
        for (std::size_t j = 0; j < kOutputCount; ++j) {
            // Bit j of the output word stands for output j: a word of 5 checks boxes 0 and 2.
            SetChecked(outputs_[channel][j], (form_.Outputs(channel) >> j) & 1U);
            outputs_[channel][j]->setEnabled(form_.OutputEnabled(channel, j));
        }
        const std::uint16_t input = form_.Input(channel);
        SetChecked(inputs_[channel][0], input == 0);
        for (std::size_t k = 0; k < kInputCount; ++k) {
            // The input word is compared as a whole, not bit by bit: 4 selects input 2, whose
            // button is at index 3 behind "None".
            SetChecked(inputs_[channel][k + 1], input == (1U << k));
            inputs_[channel][k + 1]->setEnabled(form_.InputEnabled(channel, k));
        }
    }
    SetChecked(saveToFile_, form_.SaveToFile());
}

// Closes the dialog only if the form yields a record. Otherwise it shows the form's prompt, puts
// the focus on the field concerned with its text selected, and stays open for a correction.
void CTriggerSourceSelectDlg::accept() {
    const machine::SyncAcceptance acceptance = form_.Accept();
    if (!acceptance.settings) {
        QMessageBox::warning(this, windowTitle(), acceptance.prompt);
        // The delay index is read only when the field is neither Hz nor Count.
        QLineEdit* field = acceptance.field == machine::SyncField::Hz ? hz_
                           : acceptance.field == machine::SyncField::Count
                               ? count_
                               : delays_.at(acceptance.delay);
        field->setFocus();
        field->selectAll();
        return;
    }
    // Stored before the dialog closes, so that Settings() is ready as soon as the caller sees the
    // accepted result.
    settings_ = *acceptance.settings;
    QDialog::accept();
}

void CTriggerSourceSelectDlg::ConvertLog() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Convert Trigger Log"), logFolder_);
    // Cancelling the file chooser gives an empty path and ends the conversion silently.
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // The input words are those passed to the constructor, not the routing currently chosen in the
    // form, so unsaved clicks do not change how a recording is converted.
    const auto done = machine::ConvertTriggerLog(path, channelInputs_[0], channelInputs_[1], error);
    if (!done) {
        QMessageBox::warning(this, windowTitle(), error);
        return;
    }
    QMessageBox::information(this, windowTitle(), machine::ConversionDoneText(*done));
}

} // namespace velmora::app
