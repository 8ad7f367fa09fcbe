/*
 * Collects which configuration areas to erase and where to save a backup, and erases nothing
 * itself. The check boxes and the path field hold the state; Browse can fill the field, which may
 * also be typed in. Request reads both at the moment it is called and turns them into a
 * machine::DeleteRequest.
 */
#include "app/dialogs/CDeleteConfigDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

CDeleteConfigDlg::CDeleteConfigDlg(QWidget* parent) : QDialog(parent), path_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Delete Configuration Files"));
    setObjectName(QStringLiteral("CDeleteConfigDlg"));
    // The position in this table becomes the index in boxes_, which SetChecked addresses by the
    // numeric value of a DeleteArea. The rows must therefore keep the order of that enum, or a box
    // would stand for another area.
    static const std::array<std::pair<const char*, int>, machine::kDeleteAreaCount> boxes = {
        {{"SNModel", 8005},
         {"AxisDefine", 8006},
         {"AxisTuning", 8007},
         {"Accessory", 8008},
         {"Volume", 8009},
         {"User", 8010}}};
    auto* group = new QGroupBox(QStringLiteral("Delete Configs"), this);
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        auto* box = new QCheckBox(QLatin1String(boxes[i].first), group);
        box->setObjectName(QStringLiteral("check%1").arg(boxes[i].second));
        const int index = static_cast<int>(i);
        // Fills two columns row by row: index 3 lands in row 1, column 1.
        grid->addWidget(box, index / 2, index % 2);
        boxes_[i] = box;
    }

    path_->setObjectName(QStringLiteral("edit3821"));
    auto* browseButton = new QPushButton(QStringLiteral("Browse"), this);
    browseButton->setObjectName(QStringLiteral("button8004"));
    // Push buttons in a dialog are auto-default; without this, Enter could open the file chooser
    // instead of pressing OK.
    browseButton->setAutoDefault(false);
    connect(browseButton, &QPushButton::clicked, this, &CDeleteConfigDlg::Browse);
    auto* backup = new QGridLayout;
    backup->addWidget(new QLabel(QStringLiteral("Save before deletion?"), this), 0, 0, 1, 2);
    backup->addWidget(path_, 1, 0);
    backup->addWidget(browseButton, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(backup);
    layout->addWidget(buttons);
    path_->setMinimumWidth(320);
}

void CDeleteConfigDlg::SetChecked(Area area, bool checked) {
    boxes_[static_cast<std::size_t>(area)]->setChecked(checked);
}

// Passes the flags in boxes_ order with the path exactly as typed; an empty field gives an empty
// path.
machine::DeleteRequest CDeleteConfigDlg::Request() const {
    std::array<bool, machine::kDeleteAreaCount> checked{};
    for (std::size_t i = 0; i < checked.size(); ++i) {
        checked[i] = boxes_[i]->isChecked();
    }
    return machine::DeleteRequestFrom(checked, path_->text());
}

void CDeleteConfigDlg::Browse() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added to a name typed without a suffix: "backup" becomes "backup.spiheader".
    dialog.setDefaultSuffix(QStringLiteral("spiheader"));
    dialog.setNameFilter(QStringLiteral("*.spiheader *.SPIHEADER"));
    dialog.selectFile(QStringLiteral("conf.spiheader"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    // Cancelling leaves the path already in the field untouched.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        path_->setText(dialog.selectedFiles().constFirst());
    }
}

} // namespace velmora::app
