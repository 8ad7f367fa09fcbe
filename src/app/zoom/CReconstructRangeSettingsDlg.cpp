/*
 * Builds a form of minimum and maximum edits, one row per axis, and turns it back into numbers.
 * The constructor creates the edits and fills them through Show, while Values parses whatever the
 * edits hold at the moment of the call. The opening ranges stay in given_, so a reset goes through
 * the same Show and leaves the dialog open.
 */
#include "app/zoom/CReconstructRangeSettingsDlg.h"

#include "machine/tuningplot/TuningRange.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

CReconstructRangeSettingsDlg::CReconstructRangeSettingsDlg(const Ranges& ranges, QWidget* parent)
    : QDialog(parent), given_(ranges) {
    setObjectName(QStringLiteral("CReconstructRangeSettingsDlg"));
    setWindowTitle(QStringLiteral("Y Axis Range Settings"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Minimum"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Maximum"), this), 0, 2);
    constexpr std::array<const char*, kRows> kAxes = {"Axis X", "Axis Y", "Axis Z"};
    for (std::size_t row = 0; row < kRows; ++row) {
        const int r = static_cast<int>(row) + 1;
        grid->addWidget(new QLabel(QLatin1String(kAxes[row]), this), r, 0);
        for (std::size_t column = 0; column < 2; ++column) {
            auto* edit = new QLineEdit(this);
            // The control numbers: minimum 1184, 1186, 1188; maximum 1185, 1187, 1189.
            edit->setObjectName(QStringLiteral("edit%1").arg(1184 + row * 2 + column));
            grid->addWidget(edit, r, static_cast<int>(column) + 1);
            // The two ends of a row sit side by side: row 1 takes slots 2 and 3. MinimumEdit and
            // MaximumEdit compute the same slots, so the three must change together.
            edits_[row * 2 + column] = edit;
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset =
        buttons->addButton(QStringLiteral("Reset Range"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("button1190"));
    connect(reset, &QPushButton::clicked, this, [this] { Show(given_); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Show writes through edits_, so it has to wait until the loop above has filled the slots.
    Show(ranges);
}

void CReconstructRangeSettingsDlg::Show(const Ranges& ranges) {
    for (std::size_t row = 0; row < kRows; ++row) {
        MinimumEdit(row)->setText(machine::RangeValueText(ranges[row].minimum));
        MaximumEdit(row)->setText(machine::RangeValueText(ranges[row].maximum));
    }
}

CReconstructRangeSettingsDlg::Ranges CReconstructRangeSettingsDlg::Values() const {
    Ranges values{};
    for (std::size_t row = 0; row < kRows; ++row) {
        // The two ends are not compared here: a minimum above its maximum comes back as typed, and
        // the caller has to put them in order.
        values[row] = {machine::ParseRangeValue(MinimumEdit(row)->text()),
                       machine::ParseRangeValue(MaximumEdit(row)->text())};
    }
    return values;
}

} // namespace velmora::app
