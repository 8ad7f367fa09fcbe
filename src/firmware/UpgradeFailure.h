#pragma once

// Why an upgrade failed, as the worker knows it: what went wrong, the component it was sending
// and the numbers that belong to it. The worker hands it over with its "failed" progress event;
// the progress dialog and the command line show the one line UpgradeFailureLine makes of it.

#include "firmware/PackageComponent.h"

#include <QString>
#include <chrono>

namespace velmora::firmware {

enum class UpgradeFailureKind {
    NoThread,             // the worker's thread could not be created
    BeginUnanswered,      // no valid reply to the upgrade begin, the link still up
    BeginRefused,         // status
    ComponentRefused,     // the start of the component was refused
    NothingToSend,        // an allowed component that holds nothing for this machine
    ChunkRefused,         // chunk of chunks, status
    ChunkUnanswered,      // chunk of chunks: a reply that did not echo, the link still up
    LinkLost,             // percent: the link went down while the component was sent
    NotConfirmed,         // the last chunk was not answered as completing the component
    StatusUnreadable,     // the status could not be read while the controller installed
    InstallationFailed,   // the controller reported upgradeState 2
    InstallationTimedOut, // upgradeState: still not 0 after the last poll
    RestartNotSeen,       // limit: the controller did not come back after its restart
};

struct UpgradeFailure {
    explicit UpgradeFailure(UpgradeFailureKind why = UpgradeFailureKind::NoThread) : kind(why) {}

    UpgradeFailureKind kind;
    QString component; // FailureComponentName of the component; empty before the first one
    int status = 0;
    int chunk = 0;
    int chunks = 0;
    int percent = 0;
    int upgradeState = 0;
    std::chrono::milliseconds limit{0};

    friend bool operator==(const UpgradeFailure&, const UpgradeFailure&) = default;
};

// A controller that did not come back within limit after the restart that installing component
// began; its download was complete.
UpgradeFailure RestartNotSeenFailure(const QString& component, std::chrono::milliseconds limit);

// "Light (Coax) 0x00924301": the name, and the identifier when it has one.
QString FailureComponentName(const PackageComponent& component);

// One sentence naming the component (when there is one) and the reason, for instance
// "Light (Coax) 0x00924301: chunk 2 of 3 was refused with status 7."
QString UpgradeFailureLine(const UpgradeFailure& failure);

} // namespace velmora::firmware
