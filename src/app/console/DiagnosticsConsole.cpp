/*
 * Shows log bytes as coloured text in a bounded, read-only view and saves that text on request. A
 * timer calls Drain, which takes the waiting bytes from the feed; Show decodes them into styled
 * runs, and Write places each run at write_, a cursor kept from one call to the next. Closing only
 * emits a signal, so the window's owner decides when it goes.
 */
#include "app/console/DiagnosticsConsole.h"

#include "fileio/WholeFile.h"
#include "machine/LogFolder.h"
#include "machine/console/ConsoleFeed.h"
#include "machine/console/ConsoleRules.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace velmora::app {
namespace {

// A console's ground and text.
constexpr machine::Rgb kGround = 0x000000;
constexpr machine::Rgb kInk = 0xC0C0C0;
constexpr int kStartWidth = 820;
constexpr int kStartHeight = 420;

// QColor::fromRgb ignores the alpha byte, so a value such as 0xC0C0C0 with nothing in its top byte
// still gives an opaque colour.
QColor Colour(machine::Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

QTextCharFormat FormatOf(const machine::TextStyle& style) {
    machine::Rgb ink = style.foreground.value_or(kInk);
    machine::Rgb ground = style.background.value_or(kGround);
    // The defaults are filled in before the swap, so inverse text without colours of its own
    // becomes 0x000000 on 0xC0C0C0.
    if (style.inverse) {
        std::swap(ink, ground);
    }
    QTextCharFormat format;
    format.setForeground(Colour(ink));
    // The document's own ground shows where no run asks for another.
    if (style.inverse || style.background) {
        format.setBackground(Colour(ground));
    }
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    return format;
}

} // namespace

DiagnosticsConsole::DiagnosticsConsole(machine::ConsoleFeed& feed, const machine::LogFolder& logs,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), feed_(feed), logs_(logs),
      decoder_(machine::kConsoleMaxLineLength) {
    setObjectName(QStringLiteral("DiagnosticsConsole"));
    setWindowTitle(QStringLiteral("Diagnostics Console"));

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("consoleText"));
    text_->setReadOnly(true);
    text_->setUndoRedoEnabled(false);
    // Past this count Qt removes lines from the top of the document, which bounds the memory a
    // long session takes.
    text_->setMaximumBlockCount(machine::kConsoleScrollbackLines);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, Colour(kGround));
    palette.setColor(QPalette::Text, Colour(kInk));
    text_->setPalette(palette);

    auto* save = new QPushButton(QStringLiteral("&Save..."), this);
    save->setObjectName(QStringLiteral("consoleSave"));
    save->setToolTip(QStringLiteral("Save the text shown here to a file (Ctrl+S)."));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &DiagnosticsConsole::Save);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
            &DiagnosticsConsole::Save);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);
    resize(kStartWidth, kStartHeight);

    drain_ = new QTimer(this);
    drain_->setInterval(machine::kLogPollPeriod);
    connect(drain_, &QTimer::timeout, this, &DiagnosticsConsole::Drain);
    drain_->start();
}

void DiagnosticsConsole::Drain() {
    // Qt counts a minimised or covered window as visible, so such a console goes on taking text.
    if (!isVisible()) {
        return; // closed and about to go: a console opened since takes the text
    }
    const std::string bytes = feed_.Take();
    if (!bytes.empty()) {
        Show(bytes);
    }
}

void DiagnosticsConsole::Show(std::string_view bytes) {
    const std::vector<machine::StyledRun> runs = decoder_.Decode(bytes);
    if (runs.empty()) {
        return;
    }
    // Follow the text while the view is at its end; a reader who scrolled back keeps the place.
    QScrollBar* bar = text_->verticalScrollBar();
    // Read before the text goes in: new lines raise the maximum, and the comparison would then
    // fail for a view that was at its end.
    const bool atEnd = bar->value() == bar->maximum();
    // A cursor apart from the view's own, so writing does not depend on where the user clicks or
    // selects. It is kept between calls because a carriage return may end one batch and its
    // replacement text start the next.
    if (write_.isNull()) {
        write_ = QTextCursor(text_->document());
        write_.movePosition(QTextCursor::End);
    }
    // One edit block for the whole batch, so the document is laid out once and not after each run.
    write_.beginEditBlock();
    for (const machine::StyledRun& run : runs) {
        Write(run.text, FormatOf(run.style));
    }
    write_.endEditBlock();
    if (atEnd) {
        bar->setValue(bar->maximum());
    }
}

void DiagnosticsConsole::Write(const QString& text, const QTextCharFormat& format) {
    qsizetype from = 0;
    // Equality is let through: after a final line break from equals the size, and that pass finds
    // nothing to write and returns below.
    while (from <= text.size()) {
        qsizetype stop = from;
        while (stop < text.size() && text[stop] != QLatin1Char('\r') &&
               text[stop] != QLatin1Char('\n')) {
            ++stop;
        }
        if (stop > from) {
            // After a carriage return the text replaces the line's characters, as on a terminal.
            const qsizetype left = write_.block().length() - 1 - write_.positionInBlock();
            // A block's length counts its separator, hence the 1 taken off left. With "100%" on
            // the line, the position at its start and "42" to write, left is 4 and two characters
            // are selected, giving "420%". At the end of the line left is 0 and the text is
            // appended.
            write_.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor,
                                static_cast<int>(std::min(left, stop - from)));
            write_.insertText(text.mid(from, stop - from), format);
        }
        if (stop == text.size()) {
            return;
        }
        if (text[stop] == QLatin1Char('\r')) {
            write_.movePosition(QTextCursor::StartOfBlock);
        } else {
            // Moves to the end first, since after a carriage return the position is at the start
            // of the line and a break there would push its text down. So "\r\n" ends a line like
            // "\n" alone.
            write_.movePosition(QTextCursor::End);
            write_.insertText(QStringLiteral("\n"), format);
        }
        from = stop + 1;
    }
}

bool DiagnosticsConsole::SaveTo(const QString& path, QString& error) const {
    // Only lines still in the view are written; those dropped by the block limit are not in the
    // file.
    return fileio::WriteWholeFile(path, machine::ConsoleSaveBytes(text_->toPlainText()), &error);
}

void DiagnosticsConsole::Save() {
    const QString suggested =
        QDir(logs_.Path()).filePath(machine::ConsoleSaveName(QDateTime::currentDateTime()));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Console Text"), suggested,
                                     QStringLiteral("Text Files (*.txt);;All Files (*)"));
    // An empty path means the user cancelled the file dialog.
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!SaveTo(path, error)) {
        // Both values go into one arg call, so a "%2" inside the path is not taken for the place
        // of the error text.
        QMessageBox::warning(this, QStringLiteral("Save Console Text"),
                             QStringLiteral("The console text could not be saved to %1: %2")
                                 .arg(QDir::toNativeSeparators(path), error));
        return;
    }
    emit Saved(path);
}

void DiagnosticsConsole::closeEvent(QCloseEvent* event) {
    // The frame closes the console as the menu command does (and deletes this window).
    event->ignore();
    emit CloseRequested();
}

} // namespace velmora::app
