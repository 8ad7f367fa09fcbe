#pragma once

// The progress of a long conversion on the error stream, for a person at a terminal: one line
// rewritten in place ("Converting run.dat: 42%") whenever the percentage changes, cleared when
// the conversion ends. Nothing at all when the error stream is not a terminal, so scripts and
// logs get only the command's own lines.

#include <QString>
#include <QTextStream>

namespace velmora::cli {

// True when the process's standard error is a terminal.
bool StderrIsTerminal();

class ProgressLine {
public:
    // shown false makes every call do nothing.
    ProgressLine(QTextStream& err, bool shown, QString label);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Show(qint64 done, qint64 total);
    // Erases the line (also done when the object goes).
    void Clear();

private:
    QTextStream& err_;
    bool shown_;
    QString label_;
    int percent_ = -1; // the percentage on the line; -1: no line
};

} // namespace velmora::cli
