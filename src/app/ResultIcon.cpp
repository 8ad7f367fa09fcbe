/*
 * Maps machine states to colour names, loads the matching indicator picture and draws it in a
 * small label. The three state mappings fall back to "neutral" for a state without a colour of its
 * own. IndicatorIcon keeps one QIcon per name, and IconLabel relies on that: it compares cache
 * keys to skip redrawing. LoadIndicatorPictures has to run before the first icon is drawn, since
 * the pictures come from compiled-in resources.
 */
#include "app/ResultIcon.h"

#include <QEvent>
#include <QHash>
#include <QMouseEvent>

// The pictures live in the application library; a static library's resources must be named
// once before use.
static void InitVelmoraResources() {
    // The macro declares a function of its own, which Qt requires to be at global scope; this
    // wrapper therefore stands outside the namespace.
    Q_INIT_RESOURCE(velmora);
}

namespace velmora::app {

void LoadIndicatorPictures() {
    // A static local is initialised once, so repeated calls register the resources a single time.
    static const bool loaded = [] {
        InitVelmoraResources();
        return true;
    }();
    (void)loaded;
}

namespace {
constexpr int kIconSize = 20;
}

QIcon IndicatorIcon(const char* colour) {
    // One icon per colour, so an unchanged indicator is recognised and not drawn again.
    static QHash<QString, QIcon> icons;
    const QString name = QLatin1String(colour);
    auto found = icons.find(name);
    if (found == icons.end()) {
        // "green" becomes ":/icons/indicator-green.svg".
        found = icons.insert(name, QIcon(QStringLiteral(":/icons/indicator-%1.svg").arg(name)));
    }
    return *found;
}

QIcon ResultIcon(machine::ResultIcon state) {
    switch (state) {
    case machine::ResultIcon::Success:
        return IndicatorIcon("green");
    case machine::ResultIcon::Failure:
        return IndicatorIcon("red");
    case machine::ResultIcon::Neutral:
        break;
    }
    return IndicatorIcon("neutral");
}

QIcon EstopIcon(machine::IndicatorColour colour) {
    switch (colour) {
    case machine::IndicatorColour::Red:
        return IndicatorIcon("red");
    case machine::IndicatorColour::Yellow:
        return IndicatorIcon("yellow");
    case machine::IndicatorColour::Green:
        return IndicatorIcon("green");
    case machine::IndicatorColour::Neutral:
        break;
    }
    return IndicatorIcon("neutral");
}

IconLabel::IconLabel(QWidget* parent) : QLabel(parent) {
    // The label is 24 pixels square, which leaves 2 around the 20 pixel picture.
    setFixedSize(kIconSize + 4, kIconSize + 4);
    setAlignment(Qt::AlignCenter);
}

void IconLabel::ShowIcon(const QIcon& icon, const QString& state) {
    // Both must match: two states can share one picture, and State() must still report the newer
    // one.
    if (state == state_ && icon.cacheKey() == icon_.cacheKey()) {
        return;
    }
    icon_ = icon;
    state_ = state;
    // The device pixel ratio keeps the picture sharp on scaled screens.
    setPixmap(icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF(),
                          isEnabled() ? QIcon::Normal : QIcon::Disabled));
}

void IconLabel::changeEvent(QEvent* event) {
    // The picture is rendered for one enabled state, so a change needs a new one; ShowIcon would
    // skip it because icon and state are the same. Before the first ShowIcon there is nothing to
    // draw.
    if (event->type() == QEvent::EnabledChange && !icon_.isNull()) {
        setPixmap(icon_.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF(),
                               isEnabled() ? QIcon::Normal : QIcon::Disabled));
    }
    QLabel::changeEvent(event);
}

void IconLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    emit DoubleClicked();
    QLabel::mouseDoubleClickEvent(event);
}

const char* LampColour(machine::Lamp lamp, const char* faultColour) {
    switch (lamp) {
    case machine::Lamp::Active:
        return "green";
    case machine::Lamp::Fault:
        // The caller's own pointer is returned, not a copy, so the string must live as long as the
        // result is used.
        return faultColour;
    case machine::Lamp::Limit:
        return "blue";
    case machine::Lamp::Encoder:
        return "olive";
    case machine::Lamp::Off:
        break;
    }
    return "neutral";
}

} // namespace velmora::app
