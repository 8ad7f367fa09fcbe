#pragma once

#include "machine/console/LogText.h"

#include <QTextCursor>
#include <QWidget>
#include <string_view>

class QPlainTextEdit;
class QTextCharFormat;
class QTimer;

namespace velmora::machine {
class ConsoleFeed;
class LogFolder;
} // namespace velmora::machine

namespace velmora::app {

// Tools > Diagnostics Console: the controller's log text as it arrives, in a read-only
// monospace window with the controller's colours on a console's dark ground. The window takes
// what the console's log timer read every 50 ms on the UI thread; the decoder turns it into
// styled runs and the window keeps a bounded number of lines. Closing the window is the same as
// the menu command: the frame is told and lets it go.
class DiagnosticsConsole : public QWidget {
    Q_OBJECT
public:
    DiagnosticsConsole(machine::ConsoleFeed& feed, const machine::LogFolder& logs,
                       QWidget* parent = nullptr);

    // Shows the next bytes of the controller's log.
    void Show(std::string_view bytes);
    // Writes the shown text to path, whole or not at all; false, with the reason in error.
    bool SaveTo(const QString& path, QString& error) const;

    QPlainTextEdit* TextView() const { return text_; }

signals:
    // The user closed the window with its own controls.
    void CloseRequested();
    // The text was saved to path (a failure is told in the console's own window).
    void Saved(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Drain();
    void Save();
    // Puts one run's text at the write position: '\r' goes back to the start of the line, the
    // text after it replaces what is there, '\n' ends the line.
    void Write(const QString& text, const QTextCharFormat& format);

    machine::ConsoleFeed& feed_;
    const machine::LogFolder& logs_;
    machine::LogTextDecoder decoder_;
    QPlainTextEdit* text_ = nullptr;
    QTimer* drain_ = nullptr;
    QTextCursor write_; // where the next text goes: the end, or inside the last line after a CR
};

} // namespace velmora::app
