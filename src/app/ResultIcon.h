#pragma once

#include "machine/configuration/PlatenCheck.h"
#include "machine/estop/EStopIndicators.h"
#include "machine/testing/AxisIndicators.h"

#include <QLabel>

namespace velmora::app {

// Makes the indicator pictures available; the frame calls it before anything is drawn.
void LoadIndicatorPictures();

// The indicator pictures (SVG, crisp at any scale) shared by the views.
QIcon IndicatorIcon(const char* colour);
QIcon ResultIcon(machine::ResultIcon state);
QIcon EstopIcon(machine::IndicatorColour colour);
// The indicator picture's name for an axis lamp; faults take faultColour (the views differ).
const char* LampColour(machine::Lamp lamp, const char* faultColour);

// A small picture label that remembers which state it shows, for tests and the screenshots.
class IconLabel : public QLabel {
    Q_OBJECT
public:
    explicit IconLabel(QWidget* parent = nullptr);
    void ShowIcon(const QIcon& icon, const QString& state);
    QString State() const { return state_; }

signals:
    void DoubleClicked();

protected:
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QIcon icon_;
    QString state_;
};

} // namespace velmora::app
