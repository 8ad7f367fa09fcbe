#pragma once

#include "machine/configuration/PlatenCheck.h"
#include "machine/estop/EStopIndicators.h"

#include <QLabel>

namespace velmora::app {

// Makes the indicator pictures available; the frame calls it before anything is drawn.
void loadIndicatorPictures();

// The indicator pictures (SVG, crisp at any scale) shared by the views.
QIcon indicatorIcon(const char* colour);
QIcon resultIcon(machine::ResultIcon state);
QIcon estopIcon(machine::IndicatorColour colour);

// A small picture label that remembers which state it shows, for tests and the screenshots.
class IconLabel : public QLabel {
    Q_OBJECT
public:
    explicit IconLabel(QWidget* parent = nullptr);
    void showIcon(const QIcon& icon, const QString& state);
    QString state() const { return state_; }

signals:
    void doubleClicked();

protected:
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QIcon icon_;
    QString state_;
};

} // namespace velmora::app
