#include "app/ResultIcon.h"

#include <QEvent>

namespace velmora::app {

namespace {
constexpr int kIconSize = 20;
}

QIcon indicatorIcon(const char* colour) {
    return QIcon(QStringLiteral(":/icons/indicator-%1.svg").arg(QLatin1String(colour)));
}

QIcon resultIcon(machine::ResultIcon state) {
    switch (state) {
    case machine::ResultIcon::Success:
        return indicatorIcon("green");
    case machine::ResultIcon::Failure:
        return indicatorIcon("red");
    case machine::ResultIcon::Neutral:
        break;
    }
    return indicatorIcon("neutral");
}

QIcon estopIcon(machine::IndicatorColour colour) {
    switch (colour) {
    case machine::IndicatorColour::Red:
        return indicatorIcon("red");
    case machine::IndicatorColour::Yellow:
        return indicatorIcon("yellow");
    case machine::IndicatorColour::Green:
        break;
    }
    return indicatorIcon("green");
}

IconLabel::IconLabel(QWidget* parent) : QLabel(parent) {
    setFixedSize(kIconSize + 4, kIconSize + 4);
    setAlignment(Qt::AlignCenter);
}

void IconLabel::showIcon(const QIcon& icon, const QString& state) {
    m_icon = icon;
    m_state = state;
    setPixmap(icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF(),
                          isEnabled() ? QIcon::Normal : QIcon::Disabled));
}

void IconLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !m_icon.isNull()) {
        showIcon(m_icon, m_state);
    }
    QLabel::changeEvent(event);
}

} // namespace velmora::app
