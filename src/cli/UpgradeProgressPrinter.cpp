/*
 * Turns the events of a running upgrade into shell text. A component event starts a fresh download
 * display, and progress events go through Progress(), which updates the percentage while
 * downloading and otherwise closes the bar and prints the state's text. A drawn bar leaves the
 * cursor on its own line, with barShown_ recording that, so EndBarLine() has to run before a full
 * line is printed.
 */
#include "cli/UpgradeProgressPrinter.h"

#include "firmware/UpgradeProgressDisplay.h"
#include "link/ThreadHandOff.h"

#include <algorithm>

namespace velmora::cli {

using firmware::UpgradeState;

QString UpgradeStateText(UpgradeState state) {
    switch (state) {
    case UpgradeState::Downloading:
        return QStringLiteral("Downloading...");
    case UpgradeState::Installing:
    case UpgradeState::Restarting:
        return QStringLiteral("Waiting for upgrade...");
    case UpgradeState::Failed:
        return QStringLiteral("Upgrade Failed");
    case UpgradeState::Done:
        return QStringLiteral("DONE!");
    }
    return {};
}

UpgradeProgressPrinter::UpgradeProgressPrinter(QTextStream& out, bool terminal)
    : out_(out), terminal_(terminal) {}

// Integer division rounds the filled part down: at width 30, 50 % gives 15 marks and 99 % gives
// 29, so the bar looks full at 100 alone. Clamping first keeps both repeat counts from going
// negative.
QString UpgradeProgressPrinter::Bar(int percent, int width) {
    const int clamped = std::clamp(percent, 0, 100);
    const int filled = clamped * width / 100;
    return QStringLiteral("[%1%2] %3%")
        .arg(QString(filled, u'#'), QString(width - filled, u'.'))
        .arg(clamped, 3);
}

bool UpgradeProgressPrinter::event(QEvent* event) {
    link::HandOffAcquire(event); // posted by the upgrade's thread
    const int type = static_cast<int>(event->type());
    if (type == firmware::WM_UPGRADE_COMPONENT) {
        EndBarLine();
        component_ = static_cast<firmware::UpgradeComponentEvent*>(event)->Text();
        // No percentage from 0 up gives this tenth, so the first one of each component is printed,
        // even 0 %.
        lastTenth_ = -1;
        state_ = UpgradeState::Downloading;
        out_ << firmware::SendingLine(component_) << '\n';
        out_.flush();
        return true;
    }
    if (type == firmware::WM_UPGRADE_PROGRESS) {
        const auto* progress = static_cast<firmware::UpgradeProgressEvent*>(event);
        Progress(progress->Percent(), progress->State());
        return true;
    }
    if (type == firmware::WM_UPGRADE_NOTIFY) {
        return true; // no view to pause in a shell
    }
    return QObject::event(event);
}

void UpgradeProgressPrinter::Progress(int percent, UpgradeState state) {
    const UpgradeState previous = state_;
    state_ = state;
    if (state == UpgradeState::Downloading) {
        ShowPercent(percent);
        return;
    }
    // The controller confirms the last chunk without a percentage: the download is whole once
    // the worker waits for the installation or the restart.
    if (previous == UpgradeState::Downloading &&
        (state == UpgradeState::Installing || state == UpgradeState::Restarting)) {
        ShowPercent(100);
    }
    EndBarLine();
    out_ << UpgradeStateText(state) << '\n';
    out_.flush();
}

void UpgradeProgressPrinter::ShowPercent(int percent) {
    if (terminal_) {
        // The return goes back over the old bar; the padded percentage keeps the length constant,
        // so no old characters remain.
        out_ << '\r' << Bar(percent) << "  " << UpgradeStateText(UpgradeState::Downloading);
        barShown_ = true;
    } else if (percent / 10 != lastTenth_) {
        // 35 and 39 share tenth 3: whichever arrives first is printed as it came, the other is
        // skipped.
        lastTenth_ = percent / 10;
        out_ << percent << "%\n";
    }
    out_.flush();
}

void UpgradeProgressPrinter::EndBarLine() {
    if (barShown_) {
        out_ << '\n';
        barShown_ = false;
    }
}

} // namespace velmora::cli
