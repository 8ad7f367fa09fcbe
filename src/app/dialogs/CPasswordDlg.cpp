#include "app/dialogs/CPasswordDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace velmora::app {

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent), m_field(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Enter Password"));
    setObjectName(QStringLiteral("CPasswordDlg"));
    m_field->setObjectName(QStringLiteral("edit3302"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMinimumWidth(220);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Password"), m_field);
    layout->addRow(buttons);
    m_field->setFocus();
}

QString CPasswordDlg::password() const {
    return m_field->text();
}

QString CPasswordDlg::ask(QWidget* parent) {
    CPasswordDlg dialog(parent);
    dialog.exec();
    return dialog.password();
}

} // namespace velmora::app
