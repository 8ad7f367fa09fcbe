/*
 * Asks for a lower and an upper bound as text and hands them back as two doubles. Construction and
 * reset fill the edits through the same formatter, while the result pair changes only in accept(),
 * so a cancelled dialog still returns what it was opened with. Whether the pair makes a usable
 * range is left to the caller.
 */
#include "app/views/tuning/CTuningRangeSettingDlg.h"

#include "machine/tuningplot/TuningRange.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::app {

CTuningRangeSettingDlg::CTuningRangeSettingDlg(double minimum, double maximum, QWidget* parent)
    : QDialog(parent), initialMinimum_(minimum), initialMaximum_(maximum), minimum_(minimum),
      maximum_(maximum), minimumEdit_(new QLineEdit(this)), maximumEdit_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Y Axis Range Setting"));
    setObjectName(QStringLiteral("CTuningRangeSettingDlg"));
    minimumEdit_->setObjectName(QStringLiteral("edit1181"));
    maximumEdit_->setObjectName(QStringLiteral("edit1182"));
    // Room for the sample text plus two average characters for the frame; a minimum, so the layout
    // may still widen the edits.
    const int editWidth =
        minimumEdit_->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000.000")) +
        minimumEdit_->fontMetrics().averageCharWidth() * 2;
    for (QLineEdit* edit : {minimumEdit_, maximumEdit_}) {
        edit->setMinimumWidth(editWidth);
        edit->setAlignment(Qt::AlignRight);
    }

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Maximum"), maximumEdit_);
    form->addRow(QStringLiteral("Minimum"), minimumEdit_);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* reset =
        buttons->addButton(QStringLiteral("Reset Range"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("button1183"));
    // A button with ResetRole triggers neither accepted nor rejected, so it needs its own
    // connection, and the dialog stays open after it.
    connect(reset, &QPushButton::clicked, this, &CTuningRangeSettingDlg::ResetRange);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTuningRangeSettingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ResetRange();
}

void CTuningRangeSettingDlg::ResetRange() {
    minimumEdit_->setText(machine::RangeValueText(initialMinimum_));
    maximumEdit_->setText(machine::RangeValueText(initialMaximum_));
}

void CTuningRangeSettingDlg::accept() {
    // Both texts are read before QDialog::accept() ends exec(), so the caller finds the new pair
    // as soon as exec() returns. Untouched edits are parsed too: the result is then the number as
    // displayed, not the original double.
    minimum_ = machine::ParseRangeValue(minimumEdit_->text());
    maximum_ = machine::ParseRangeValue(maximumEdit_->text());
    QDialog::accept();
}

} // namespace velmora::app
