/*
 * Builds a one-field password prompt; Ask runs it on the stack, blocks until it closes and copies
 * the text out before the dialog and its widgets are destroyed.
 */
#include "app/dialogs/CPasswordDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace velmora::app {

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent), field_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Enter Password"));
    setObjectName(QStringLiteral("CPasswordDlg"));
    field_->setObjectName(QStringLiteral("edit3302"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setMinimumWidth(220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box only reports its buttons; these two connections are what end exec().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Password"), field_);
    layout->addRow(buttons);
    field_->setFocus();
}

QString CPasswordDlg::Password() const {
    return field_->text();
}

QString CPasswordDlg::Ask(QWidget* parent) {
    CPasswordDlg dialog(parent);
    // An empty result is ambiguous: it can mean OK with nothing typed as well as Cancel.
    dialog.exec();
    return dialog.Password();
}

} // namespace velmora::app
