/*
 * Paints a value as static text inside a line edit's frame. SetText stores the value and schedules
 * a repaint; paintEvent then draws the cached picture from Frame and puts the elided text over it.
 * FrameOption describes the frame for the size hints, the cache and the text rectangle alike, so
 * they agree on its geometry. The first field built also registers the accessibility factory that
 * serves them all.
 */
#include "app/widgets/ReadoutField.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace velmora::app {
namespace {

// The margins a line edit keeps around its text, so the two kinds of field line up.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// For screen readers: the field is static text whose value is its text, named by its label.
class ReadoutAccessible : public QAccessibleWidget {
public:
    explicit ReadoutAccessible(QWidget* field)
        : QAccessibleWidget(field, QAccessible::StaticText) {}

    // Value gives the field's current text. Name prefers what the base class finds, such as a
    // label, and falls back to the value so that an unlabelled field is not announced as nothing.
    QString text(QAccessible::Text kind) const override {
        const QString& value = static_cast<const ReadoutField*>(widget())->Text();
        if (kind == QAccessible::Value) {
            return value;
        }
        const QString named = QAccessibleWidget::text(kind);
        return kind == QAccessible::Name && named.isEmpty() ? value : named;
    }
};

// Qt offers each factory a class name and an object; a null answer leaves the object to other
// factories. The cast needs the isWidgetType test before it.
QAccessibleInterface* MakeReadoutAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String(ReadoutField::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new ReadoutAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

ReadoutField::ReadoutField(QWidget* parent) : QWidget(parent) {
    // A local static is initialised once, so the factory is installed with the first field and not
    // again for later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(&MakeReadoutAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    // Promises Qt that every pixel gets painted, which holds because Frame fills its whole picture
    // before the style draws on it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
}

void ReadoutField::SetText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    update();
    // Sent after text_ is assigned, because a screen reader may ask for the text while handling
    // the event.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, text_);
        QAccessible::updateAccessibility(&event);
    }
}

void ReadoutField::SetAlignment(Qt::Alignment alignment) {
    // Vertical flags are dropped, since paintEvent centres the line itself.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void ReadoutField::Copy() const {
    QGuiApplication::clipboard()->setText(text_);
}

QStyleOptionFrame ReadoutField::FrameOption() const {
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken | QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}

// Room for 17 letters x, whatever the text. With an x 7 pixels wide and a line height of 16, the
// contents are 17 * 7 + 4 = 123 by 18, to which the style adds its frame.
QSize ReadoutField::sizeHint() const {
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kHorizontalMargin,
                     std::max(metrics.height(), 14) + 2 * kVerticalMargin);
    const QStyleOptionFrame option = FrameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

// Room for one character of the font's greatest width, so a layout can squeeze the field far below
// its hint and leave the text to be elided.
QSize ReadoutField::minimumSizeHint() const {
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const QSize text(metrics.maxWidth() + 2 * kHorizontalMargin,
                     metrics.height() + std::max(2 * kVerticalMargin, metrics.leading()));
    const QStyleOptionFrame option = FrameOption();
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

const QPixmap& ReadoutField::Frame(const QStyleOptionFrame& option) {
    const qreal ratio = devicePixelRatioF();
    // State is part of the key because the style may draw focus, hover or a disabled field
    // differently.
    if (frame_.isNull() || frame_.deviceIndependentSize() != QSizeF(size()) ||
        frame_.devicePixelRatio() != ratio || framePalette_ != option.palette.cacheKey() ||
        frameState_ != option.state || frameStyle_ != style()) {
        // The picture is sized in device pixels: a field of 120 by 22 at ratio 1.5 gets 180 by 33.
        // Setting the ratio on it lets the painter keep working in the widget's own coordinates.
        frame_ = QPixmap((QSizeF(size()) * ratio).toSize());
        frame_.setDevicePixelRatio(ratio);
        // The style's rounded corners leave the window's colour showing, as around its fields.
        frame_.fill(option.palette.color(QPalette::Window));
        QPainter painter(&frame_);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
        framePalette_ = option.palette.cacheKey();
        frameState_ = option.state;
        frameStyle_ = style();
    }
    return frame_;
}

void ReadoutField::paintEvent(QPaintEvent* /*event*/) {
    const QStyleOptionFrame option = FrameOption();
    QPainter painter(this);
    painter.drawPixmap(0, 0, Frame(option));
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .adjusted(kHorizontalMargin, 0, -kHorizontalMargin, 0);
    const QFontMetrics metrics = fontMetrics();
    // The added 1 rounds an odd remainder up: contents 21 high with a 16 high line start 3 pixels
    // down.
    const QRect line(contents.x(), contents.y() + (contents.height() - metrics.height() + 1) / 2,
                     contents.width(), metrics.height());
    // Placed as a line edit places its text: from a whole pixel, with room for its cursor.
    const int cursor = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
    const QString shown = metrics.elidedText(text_, Qt::ElideRight, line.width() - 1 - cursor);
    const int used = qRound(QFontMetricsF(font()).horizontalAdvance(shown)) + 1 + cursor;
    int x = line.x();
    if ((alignment_ & Qt::AlignRight) != 0) {
        x += line.width() - used;
    } else if ((alignment_ & Qt::AlignHCenter) != 0) {
        x += (line.width() - used) / 2;
    }
    painter.setPen(option.palette.color(QPalette::Text));
    // QRect::right() is the last pixel inside, hence the 1 added to reach the line's full end from
    // x.
    painter.drawText(QRect(x, line.y(), line.right() - x + 1, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void ReadoutField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Copy reads text_ when chosen, so a value that changed while the menu was open is copied in
    // its newer form.
    QAction* copy = menu.addAction(QStringLiteral("&Copy"), this, &ReadoutField::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!text_.isEmpty());
    menu.exec(event->globalPos());
}

void ReadoutField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    // Other keys go to the base class, which passes them on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace velmora::app
