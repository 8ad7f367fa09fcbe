/*
 * Builds the platen tuning dialog and keeps its widgets in step with a presenter that holds the
 * screen state. Typed text, the move and parameter buttons and incoming statuses go to the
 * presenter; ShowScreen then copies its screen into the widgets, except after typing, which needs
 * no redraw. ShowScreen uses the edits, icons and buttons without a null check, so the constructor
 * builds them all before its first call.
 */
#include "app/platen/CPlatenTuningDlg.h"

#include "app/ResultIcon.h"
#include "machine/CommandPort.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

using machine::kPlatenFields;
using machine::kPlatenMoveFields;

// Control ids of the edits, in record order.
constexpr std::array<int, kPlatenFields> kFieldIds = {8021, 8022, 8025, 8026, 8027, 8028, 8034,
                                                      8035, 8036, 8037, 8038, 8039, 8029, 8033};

// Neutral leaves the switch and shares the last line with any value outside the enumerators, so
// the icon is set in every case.
void ShowIndicator(IconLabel* icon, machine::PlatenIndicator state) {
    switch (state) {
    case machine::PlatenIndicator::Green:
        icon->ShowIcon(IndicatorIcon("green"), QStringLiteral("green"));
        return;
    case machine::PlatenIndicator::Red:
        icon->ShowIcon(IndicatorIcon("red"), QStringLiteral("red"));
        return;
    case machine::PlatenIndicator::Neutral:
        break;
    }
    icon->ShowIcon(IndicatorIcon("neutral"), QStringLiteral("neutral"));
}

} // namespace

CPlatenTuningDlg::CPlatenTuningDlg(machine::CommandPort& port, std::function<bool()> accessGranted,
                                   std::function<std::uint32_t()> now, QWidget* parent)
    : QDialog(parent), presenter_(port, std::move(accessGranted), std::move(now)) {
    setObjectName(QStringLiteral("CPlatenTuningDlg"));
    setWindowTitle(QStringLiteral("Platen Tuning"));
    LoadIndicatorPictures();

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK and Cancel just close the dialog with a different result. Neither calls the presenter, so
    // OK does not save; that takes the Save Params button.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(BuildFields());
    top->addWidget(BuildIndicators());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(BuildButtons());
    layout->addWidget(message_);
    layout->addWidget(buttons);

    // These come last: Load may change the presenter's screen, and ShowScreen needs the finished
    // widgets to draw it.
    presenter_.Load();
    ShowScreen();
}

QWidget* CPlatenTuningDlg::BuildFields() {
    auto* box = new QGroupBox(QStringLiteral("Parameters"), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Closing"), box), 0, 1, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Opening"), box), 0, 2, Qt::AlignHCenter);
    // Edits are created in record order, so that an index means the same field in fields_,
    // kFieldIds and the presenter. Placing them is left to the loops below, because the layout
    // runs in a different order.
    for (std::size_t field = 0; field < kPlatenFields; ++field) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("edit%1").arg(kFieldIds[field]));
        edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(80);
        edit->setToolTip(machine::PlatenTuningPresenter::FieldTitle(field));
        // textEdited reports typing but not setText, so ShowScreen can fill an edit without the
        // text coming back as a user's change.
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { presenter_.FieldEdited(field, text); });
        fields_[field] = edit;
    }
    // The closing fields come first in the record and the opening ones follow in the same order,
    // kPlatenMoveFields further on. Grid row 0 holds the column titles, so fields_[0] and
    // fields_[kPlatenMoveFields] share grid row 1.
    for (std::size_t row = 0; row < kPlatenMoveFields; ++row) {
        const int r = static_cast<int>(row) + 1;
        grid->addWidget(new QLabel(QLatin1String(machine::kPlatenMoveRows[row]), box), r, 0);
        grid->addWidget(fields_[row], r, 1);
        grid->addWidget(fields_[kPlatenMoveFields + row], r, 2);
        grid->addWidget(new QLabel(QLatin1String(machine::kPlatenMoveUnits[row]), box), r, 3);
    }
    const std::array<std::tuple<std::size_t, const char*, const char*>, 2> single = {{
        {machine::kPlatenAccelerationField, "Acceleration", "%/s"},
        {machine::kPlatenCurrentLimitField, "Current Limit", "mA"},
    }};
    // Continues below the title row and the move rows. These two fields have no opening
    // counterpart, so column 2 stays empty beside them.
    int r = static_cast<int>(kPlatenMoveFields) + 1;
    for (const auto& [field, title, unit] : single) {
        grid->addWidget(new QLabel(QLatin1String(title), box), r, 0);
        grid->addWidget(fields_[field], r, 1);
        grid->addWidget(new QLabel(QLatin1String(unit), box), r, 3);
        ++r;
    }
    return box;
}

QWidget* CPlatenTuningDlg::BuildIndicators() {
    auto* box = new QWidget(this);
    auto* column = new QHBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    // Makes one group and stores its icons in the member array by bit number, the index ShowScreen
    // uses later. Ids count up from firstId, so status bit 2 becomes icon1583. The header sizes
    // the icon arrays from the label arrays, which keeps labels[bit] in range.
    const auto group = [box](const QString& title, auto& icons, const auto& labels, int firstId) {
        auto* frame = new QGroupBox(title, box);
        auto* grid = new QGridLayout(frame);
        for (std::size_t bit = 0; bit < icons.size(); ++bit) {
            auto* icon = new IconLabel(frame);
            icon->setObjectName(QStringLiteral("icon%1").arg(firstId + static_cast<int>(bit)));
            icons[bit] = icon;
            const int row = static_cast<int>(bit);
            grid->addWidget(icon, row, 0);
            grid->addWidget(new QLabel(QLatin1String(labels[bit]), frame), row, 1);
        }
        // The empty row after the last icon takes up spare height, so the shorter group stays
        // packed at the top.
        grid->setRowStretch(static_cast<int>(icons.size()), 1);
        return frame;
    };
    column->addWidget(group(QStringLiteral("Status"), status_, machine::kPlatenStatusLabels, 1581));
    column->addWidget(group(QStringLiteral("Faults"), faults_, machine::kPlatenFaultLabels, 1561));
    return box;
}

QWidget* CPlatenTuningDlg::BuildButtons() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Registers the button under its id for Button() and wires its click. The action runs first
    // and the redraw second, so that its effect on the presenter's screen shows at once.
    const auto add = [this, box, row](int id, const QString& text, auto action) {
        auto* button = new QPushButton(text, box);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        buttons_[id] = button;
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, action] {
            action();
            ShowScreen();
        });
    };
    add(8023, QStringLiteral("Open Platen"),
        [this] { presenter_.Move(machine::PlatenMove::Open); });
    add(8024, QStringLiteral("Close Platen"),
        [this] { presenter_.Move(machine::PlatenMove::Close); });
    add(8032, QStringLiteral("Backoff Platen"),
        [this] { presenter_.Move(machine::PlatenMove::BackOff); });
    row->addStretch(1);
    add(8031, QStringLiteral("Load Params"), [this] { presenter_.Load(); });
    add(8030, QStringLiteral("Save Params"), [this] { presenter_.Save(); });
    return box;
}

QPushButton* CPlatenTuningDlg::Button(int id) const {
    // Looks up with find because operator[] would add a null entry for an unknown id, and could
    // not be used in a const method.
    const auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second;
}

void CPlatenTuningDlg::OnStatus(const link::MachineStatus& status) {
    presenter_.OnStatus(status);
    ShowScreen();
}

void CPlatenTuningDlg::OnPlatenStatus(std::uint16_t status, std::uint16_t faults) {
    presenter_.OnPlatenStatus(status, faults);
    ShowScreen();
}

void CPlatenTuningDlg::ShowScreen() {
    const machine::PlatenTuningScreen& s = presenter_.Screen();
    for (std::size_t field = 0; field < kPlatenFields; ++field) {
        // setText moves the cursor to the end and drops the selection. As this runs at every
        // status, an edit is written only when its text differs, which leaves someone typing
        // undisturbed while the presenter holds the same text.
        if (fields_[field]->text() != s.fields[field]) {
            fields_[field]->setText(s.fields[field]);
        }
    }
    for (std::size_t bit = 0; bit < status_.size(); ++bit) {
        ShowIndicator(status_[bit], s.status[bit]);
    }
    for (std::size_t bit = 0; bit < faults_.size(); ++bit) {
        ShowIndicator(faults_[bit], s.faults[bit]);
    }
    // Save and Load follow the presenter's flag; the three move buttons are not switched here.
    // Button() cannot return null for these ids once BuildButtons has run.
    for (int id : {8030, 8031}) {
        Button(id)->setEnabled(s.parameterButtons);
    }
    message_->setText(s.message);
}

void CPlatenTuningDlg::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A line edit passes Enter on to the dialog, which would press its default button. Swallowing
    // the key while an edit has the focus stops that; with the focus elsewhere Enter works as
    // usual.
    if (enter && qobject_cast<QLineEdit*>(focusWidget()) != nullptr) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace velmora::app
