#pragma once

// Shows the events of a running upgrade in the shell: on a terminal one bar redrawn in place,
// otherwise plain lines (the component, every tenth percent, each state), so that a log file
// stays readable. A download that went through ends at 100 % before the wait for the
// controller; a failed one stays where it stopped.

#include "firmware/UpgradeMessages.h"

#include <QObject>
#include <QTextStream>

namespace velmora::cli {

class UpgradeProgressPrinter : public QObject {
public:
    UpgradeProgressPrinter(QTextStream& out, bool terminal);

    bool event(QEvent* event) override;

    // The last state the worker posted (Downloading until it posts another).
    firmware::UpgradeState LastState() const { return state_; }

    // "[#####.....]  50%": width characters of bar.
    static QString Bar(int percent, int width = 30);

private:
    void Progress(int percent, firmware::UpgradeState state);
    void ShowPercent(int percent);
    void EndBarLine();

    QTextStream& out_;
    bool terminal_;
    bool barShown_ = false;
    int lastTenth_ = -1;
    QString component_;
    firmware::UpgradeState state_ = firmware::UpgradeState::Downloading;
};

// "Downloading...", "Waiting for upgrade...", "Upgrade Failed", "DONE!".
QString UpgradeStateText(firmware::UpgradeState state);

} // namespace velmora::cli
