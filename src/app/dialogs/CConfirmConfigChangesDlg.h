#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace velmora::app {

// Shows a configuration change report before it is written; the result is the button pressed.
class CConfirmConfigChangesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CConfirmConfigChangesDlg(QWidget* parent = nullptr);

    // The font the report's columns are measured and shown in.
    QFont ReportFont() const;
    void SetShownText(const QString& text);
    QString ShownText() const;

private:
    QPlainTextEdit* text_;
};

} // namespace velmora::app
