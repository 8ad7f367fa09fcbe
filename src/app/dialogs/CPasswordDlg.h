#pragma once

#include <QDialog>

class QLineEdit;

namespace velmora::app {

// Asks for a password with the characters hidden. The text is taken whichever button closes
// the dialog; the caller checks it and drops it.
class CPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasswordDlg(QWidget* parent = nullptr);

    QString Password() const;
    QLineEdit* Field() const { return field_; }

    // Shows the dialog modally and returns what was typed.
    static QString Ask(QWidget* parent);

private:
    QLineEdit* field_;
};

} // namespace velmora::app
