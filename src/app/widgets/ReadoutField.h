#pragma once

#include <QPixmap>
#include <QString>
#include <QStyleOptionFrame>
#include <QWidget>

namespace velmora::app {

// A read-only field for a value that changes many times a second, drawn like the style's text
// fields. A new value costs little: the field is opaque (nothing behind it is repainted), its
// frame is drawn once into a picture kept while its size, palette, state and style stay, its
// size does not depend on its text (no new layout of the window), and an unchanged text repaints
// nothing. Its text is copied from its context menu or with the copy keys.
class ReadoutField : public QWidget {
    Q_OBJECT
public:
    explicit ReadoutField(QWidget* parent = nullptr);

    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    void SetAlignment(Qt::Alignment alignment);
    // Puts the text on the clipboard.
    void Copy() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStyleOptionFrame FrameOption() const;
    // The frame without text, drawn again when what it was drawn for has changed.
    const QPixmap& Frame(const QStyleOptionFrame& option);

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QPixmap frame_;
    qint64 framePalette_ = 0;
    QStyle::State frameState_;
    const QStyle* frameStyle_ = nullptr;
};

} // namespace velmora::app
