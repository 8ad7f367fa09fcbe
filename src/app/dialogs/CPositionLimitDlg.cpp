/*
 * Lays out read-only edits by axis, row and side and fills them from a set of prepared texts. The
 * same three indexes run through the id table, the edits_ array and the loops in Show, so their
 * orders have to agree. The constructor creates the edits before it calls Show, and OpenOver
 * either builds a new dialog or calls Show on one that is already visible.
 */
#include "app/dialogs/CPositionLimitDlg.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

namespace {

constexpr std::array<const char*, 3> kAxisNames = {"X", "Y", "Z"};
constexpr std::array<const char*, 3> kRowNames = {
    "Physical Limit (mm):", "Software Limit (mm):", "Lead Nominal~Cal (mm/rev):"};
// Control ids per axis and row: left edit, right edit.
constexpr std::array<std::array<std::array<int, 2>, 3>, 3> kEditIds = {{
    {{{1147, 1148}, {1149, 1150}, {1458, 1461}}},
    {{{1151, 1152}, {1153, 1154}, {1459, 1462}}},
    {{{1155, 1156}, {1157, 1158}, {1460, 1463}}},
}};

} // namespace

CPositionLimitDlg::CPositionLimitDlg(const machine::VolumeDataTexts& texts, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Volume Data"));
    setObjectName(QStringLiteral("CPositionLimitDlg"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    // Room for a limit of some thousand millimetres with its seven decimals.
    const int editWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("-00000.0000000")) +
                          QFontMetrics(font()).averageCharWidth() * 2;
    for (std::size_t axis = 0; axis < kAxisNames.size(); ++axis) {
        auto* group = new QGroupBox(QLatin1String(kAxisNames[axis]), this);
        auto* grid = new QGridLayout(group);
        for (std::size_t row = 0; row < kRowNames.size(); ++row) {
            const int r = static_cast<int>(row);
            grid->addWidget(new QLabel(QLatin1String(kRowNames[row]), group), r, 0);
            for (std::size_t side = 0; side < 2; ++side) {
                auto* edit = new QLineEdit(group);
                // The object name carries the control id that Edit searches for: axis 1 (Y), row 2
                // (lead), side 1 (right) becomes "edit1462".
                edit->setObjectName(QStringLiteral("edit%1").arg(kEditIds[axis][row][side]));
                edit->setReadOnly(true);
                edit->setAlignment(Qt::AlignRight);
                edit->setMinimumWidth(editWidth);
                edits_[axis][row][side] = edit;
                // Column 2 is left free for the "~" between the two edits, which is why the right
                // one goes to column 3.
                grid->addWidget(edit, r, side == 0 ? 1 : 3);
            }
            grid->addWidget(new QLabel(QStringLiteral("~"), group), r, 2, Qt::AlignCenter);
        }
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        layout->addWidget(group);
    }
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    close->setFocus();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    Show(texts);
}

// The parent must not be null, as its children are searched first. The returned dialog deletes
// itself when closed, so a caller must not keep the pointer beyond that.
CPositionLimitDlg* CPositionLimitDlg::OpenOver(QWidget* parent,
                                               const machine::VolumeDataTexts& texts) {
    // A closed one may still wait for its deletion: only a shown one is reused.
    for (auto* shown : parent->findChildren<CPositionLimitDlg*>(Qt::FindDirectChildrenOnly)) {
        if (shown->isVisible()) {
            shown->Show(texts);
            return shown;
        }
    }
    auto* dialog = new CPositionLimitDlg(texts, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void CPositionLimitDlg::Show(const machine::VolumeDataTexts& texts) {
    for (std::size_t axis = 0; axis < texts.size(); ++axis) {
        const machine::VolumeAxisTexts& t = texts[axis];
        // This order has to match kRowNames and the row index of kEditIds; a swap would put texts
        // under the wrong caption.
        const std::array<const machine::VolumeRowTexts*, 3> rows = {&t.physical, &t.software,
                                                                    &t.lead};
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (std::size_t side = 0; side < 2; ++side) {
                edits_[axis][row][side]->setText((*rows[row])[side]);
                // setText leaves the cursor at the end, which would scroll a long number; moving
                // it to 0 keeps the sign and leading digits in view.
                edits_[axis][row][side]->setCursorPosition(0);
            }
        }
    }
}

QLineEdit* CPositionLimitDlg::Edit(int id) const {
    return findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
}

} // namespace velmora::app
