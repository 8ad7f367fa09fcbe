/*
 * Shows a report as read-only, unwrapped text and leaves the decision to the QDialog result: OK
 * accepts, Cancel rejects. A caller can measure its columns with ReportFont, pass the finished
 * text to SetShownText and then run the dialog. The text lives in the edit alone, and ShownText
 * reads it back from there.
 */
#include "app/dialogs/CConfirmConfigChangesDlg.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velmora::app {

CConfirmConfigChangesDlg::CConfirmConfigChangesDlg(QWidget* parent)
    : QDialog(parent), text_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Confirm Configuration Changes"));
    setObjectName(QStringLiteral("CConfirmConfigChangesDlg"));
    text_->setObjectName(QStringLiteral("edit5050"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Columns are aligned with spaces measured in this font, so a tab stop must not move them.
    text_->setTabStopDistance(QFontMetricsF(text_->font()).horizontalAdvance(QLatin1Char(' ')) * 8);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addWidget(buttons);
    resize(640, 480);
}

QFont CConfirmConfigChangesDlg::ReportFont() const {
    return text_->font();
}

// Replaces the whole text with a copy whose CR LF pairs have become LF, so "a\r\nb" comes back
// from ShownText as "a\nb".
void CConfirmConfigChangesDlg::SetShownText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text_->setPlainText(shown);
}

QString CConfirmConfigChangesDlg::ShownText() const {
    return text_->toPlainText();
}

} // namespace velmora::app
