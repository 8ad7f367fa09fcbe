/*
 * Rewrites one terminal line by returning the cursor to its start, and remembers the last
 * percentage so that repeated calls with the same value write nothing.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <unistd.h>

namespace velmora::cli {

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

ProgressLine::ProgressLine(QTextStream& err, bool shown, QString label)
    : err_(err), shown_(shown), label_(std::move(label)) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Show(qint64 done, qint64 total) {
    if (!shown_ || total <= 0) {
        return;
    }
    const auto percent = static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (percent == percent_) {
        return;
    }
    percent_ = percent;
    err_ << "\r" << label_ << ": " << percent << "%";
    err_.flush();
}

void ProgressLine::Clear() {
    if (percent_ < 0) {
        return;
    }
    percent_ = -1;
    // The 6 covers ": " and the longest value, "100%", so the blanks hide any percentage shown.
    err_ << "\r" << QString(label_.size() + 6, QLatin1Char(' ')) << "\r";
    err_.flush();
}

} // namespace velmora::cli
