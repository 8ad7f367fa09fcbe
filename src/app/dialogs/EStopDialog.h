#pragma once

#include <QDialog>

class QLabel;

namespace velmora::app {

// The modeless "Emergency Stop Warning" window. OK asks for the faults to be cleared; both
// buttons only hide it, so the next warning finds it still created.
class EStopDialog : public QDialog {
    Q_OBJECT
public:
    explicit EStopDialog(QWidget* parent = nullptr);

    // Puts text in and fits the window to it, shown or not.
    void SetText(const QString& text);
    QString Text() const;

signals:
    void ClearFaultsRequested();

private:
    QLabel* text_;
};

} // namespace velmora::app
