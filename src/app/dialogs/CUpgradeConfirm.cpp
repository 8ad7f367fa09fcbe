/*
 * Lists firmware components with their versions and an "Allow" box each, and applies the choice on
 * OK. The checked states live in rows_; a click goes there through BoxToggled, and ShowChecks then
 * copies the states back to the boxes. Confirm runs the dialog and reports whether the choice was
 * applied.
 */
#include "app/dialogs/CUpgradeConfirm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace velmora::app {

namespace {
// Control ids of row i (1 to 10): base + i.
constexpr int kNameId = 1700;
constexpr int kIdentifierId = 1710;
constexpr int kInstalledId = 1720;
constexpr int kPackageId = 1730;
constexpr int kComparisonId = 1740;
constexpr int kAllowId = 1750;
constexpr int kArrowId = 1760;
} // namespace

CUpgradeConfirm::CUpgradeConfirm(std::vector<firmware::PackageComponent>& components, bool unlocked,
                                 QWidget* parent)
    : QDialog(parent), rows_(components, unlocked) {
    setWindowTitle(QStringLiteral("Upgrading Firmware..."));
    setObjectName(QStringLiteral("3474"));
    auto* grid = new QGridLayout;
    const auto& rows = rows_.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        // Ids count from 1 and the bases are 10 apart, so ten rows fit: row index 1 has its name
        // at 1702 and its box at 1752, while an eleventh name would take 1711, the first
        // identifier's id.
        const int id = r + 1;
        const firmware::UpgradeConfirmRow& row = rows[i];
        const auto label = [&](const QString& text, int base, int column) {
            auto* l = new QLabel(text, this);
            l->setObjectName(QString::number(base + id));
            grid->addWidget(l, r, column);
        };
        label(row.name, kNameId, 0);
        label(row.identifierText, kIdentifierId, 1);
        label(row.installedVersion, kInstalledId, 2);
        label(QStringLiteral(">>>"), kArrowId, 3);
        label(row.packageVersion, kPackageId, 4);
        label(row.comparisonText, kComparisonId, 5);
        auto* box = new QCheckBox(QStringLiteral("Allow"), this);
        box->setObjectName(QString::number(kAllowId + id));
        box->setEnabled(rows_.Enabled(i));
        // The index is captured by value because the handler runs long after the loop variable is
        // gone.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { BoxToggled(i, on); });
        grid->addWidget(box, r, 6);
        // Boxes are added in row order, as ShowChecks uses one index for both.
        boxes_.push_back(box);
    }
    ShowChecks();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CUpgradeConfirm::Confirm() {
    // Apply runs only after OK; on Cancel the && stops before it and the result is false.
    return exec() == QDialog::Accepted && rows_.Apply();
}

void CUpgradeConfirm::BoxToggled(std::size_t row, bool checked) {
    rows_.SetChecked(row, checked);
    // Refreshes all boxes, so they show what rows_ holds even where that differs from the click.
    ShowChecks();
}

void CUpgradeConfirm::ShowChecks() {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        // Without the block, setChecked would emit toggled and lead back into BoxToggled.
        const QSignalBlocker block(boxes_[i]);
        boxes_[i]->setChecked(rows_.Rows()[i].checked);
    }
}

} // namespace velmora::app
