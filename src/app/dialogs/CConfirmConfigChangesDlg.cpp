#include "app/dialogs/CConfirmConfigChangesDlg.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmora::app {

CConfirmConfigChangesDlg::CConfirmConfigChangesDlg(QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Confirm Configuration Changes"));
    setObjectName(QStringLiteral("CConfirmConfigChangesDlg"));
    m_text->setObjectName(QStringLiteral("edit5050"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Columns are aligned with spaces measured in this font, so a tab stop must not move them.
    m_text->setTabStopDistance(QFontMetricsF(m_text->font()).horizontalAdvance(QLatin1Char(' ')) *
                               8);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(640, 480);
}

QFont CConfirmConfigChangesDlg::reportFont() const {
    return m_text->font();
}

void CConfirmConfigChangesDlg::setShownText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_text->setPlainText(shown);
}

QString CConfirmConfigChangesDlg::shownText() const {
    return m_text->toPlainText();
}

} // namespace velmora::app
