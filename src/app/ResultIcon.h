#pragma once

#include "machine/EStopIndicators.h"
#include "machine/PlatenCheck.h"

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
    QString state() const { return m_state; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QIcon m_icon;
    QString m_state;
};

} // namespace velmora::app
