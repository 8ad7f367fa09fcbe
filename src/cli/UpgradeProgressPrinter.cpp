#include "cli/UpgradeProgressPrinter.h"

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

QString UpgradeProgressPrinter::Bar(int percent, int width) {
    const int clamped = std::clamp(percent, 0, 100);
    const int filled = clamped * width / 100;
    return QStringLiteral("[%1%2] %3%")
        .arg(QString(filled, u'#'), QString(width - filled, u'.'))
        .arg(clamped, 3);
}

bool UpgradeProgressPrinter::event(QEvent* event) {
    const int type = static_cast<int>(event->type());
    if (type == firmware::WM_UPGRADE_COMPONENT) {
        EndBarLine();
        component_ = static_cast<firmware::UpgradeComponentEvent*>(event)->Text();
        lastTenth_ = -1;
        out_ << "Sending " << component_ << '\n';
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
    state_ = state;
    if (state != UpgradeState::Downloading) {
        EndBarLine();
        out_ << UpgradeStateText(state) << '\n';
        out_.flush();
        return;
    }
    if (terminal_) {
        out_ << '\r' << Bar(percent) << "  " << UpgradeStateText(state);
        barShown_ = true;
    } else if (percent / 10 != lastTenth_) {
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
