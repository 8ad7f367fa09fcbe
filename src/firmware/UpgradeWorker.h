#pragma once

// The firmware download, free of any window: it stamps the parameter-set version when a CONF
// component goes along, opens the upgrade, sends each allowed top-level component in download
// order in 512-byte chunks, waits for the controller to install each one (upgradeState), and
// stops after the LB package, whose restart and reconnection complete the upgrade. It runs on
// its own thread and reports only through events posted to one receiver (UpgradeMessages.h).
//
//   Start     runs the steps on a new thread
//   Join      waits for them to end; the destructor joins too
//   Run       the steps on the calling thread (what Start runs)
//   outcome   Running until the steps end

#include "config/SnModelParams.h"
#include "firmware/Package.h"
#include "firmware/UpgradeFailure.h"
#include "firmware/UpgradeSleeper.h"
#include "link/LinkContext.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace velmora::firmware {

struct UpgradeTiming {
    std::chrono::milliseconds settle{2000};     // before the first status read of a component
    std::chrono::milliseconds pollInterval{10}; // between upgradeState polls
    int maxPolls = 9000;                        // then a component still installing has failed
};

enum class UpgradeOutcome { Running, Done, Failed, Restarting };

class UpgradeWorker {
public:
    // package: loaded, in download order, compared, with the Allow flags the user confirmed.
    // receiver gets every event; it must outlive the worker (the owner joins before it goes).
    // A null receiver drops the events.
    UpgradeWorker(link::LinkContext& link, Package package, QObject* receiver,
                  UpgradeSleeper& sleeper, UpgradeTiming timing = {});
    ~UpgradeWorker();
    UpgradeWorker(const UpgradeWorker&) = delete;
    UpgradeWorker& operator=(const UpgradeWorker&) = delete;

    // False when the worker was already started or its thread could not be created.
    bool Start();
    void Join();
    UpgradeOutcome Run();

    UpgradeOutcome Outcome() const { return outcome_.load(); }
    // Why the upgrade failed; read after Join.
    const std::optional<UpgradeFailure>& Failure() const { return failure_; }
    // The SN/model block as written with its new parameter-set version, when that write was
    // accepted; the owner stores it as its working copy. Read after Join.
    const std::optional<config::SnModelParams>& StampedSnModel() const { return stamped_; }

private:
    void StampParameterSetVersion();
    bool Begin();
    bool Download(PackageComponent& component);
    bool SendChunks(const QByteArray& padded);
    bool AwaitInstallation();
    // The failure, with the component being sent and the percent reached filled in.
    UpgradeOutcome Fail(UpgradeFailure failure);
    // A request that got no valid reply: the link was lost when it is down now.
    UpgradeOutcome FailUnanswered(UpgradeFailure failure);
    void Post(QEvent* event);

    link::LinkContext& link_;
    std::optional<Package> package_;
    QObject* receiver_;
    UpgradeSleeper& sleeper_;
    UpgradeTiming timing_;
    std::thread thread_;
    std::atomic<UpgradeOutcome> outcome_{UpgradeOutcome::Running};
    std::atomic<bool> started_{false};
    std::optional<UpgradeFailure> failure_;
    std::optional<config::SnModelParams> stamped_;
    // Worker thread only: what the progress shows now, for a failure to name.
    QString component_;
    int percent_ = 0;
};

// The first allowed "CONF" component that is present on this machine, depth first, children
// taking their container's Allow flag; null when there is none.
const PackageComponent* FindVersionStampSource(const std::vector<PackageComponent>& components);

} // namespace velmora::firmware
