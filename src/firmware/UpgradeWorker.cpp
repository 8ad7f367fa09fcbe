/*
 * Drives a firmware upgrade over the link: Run stamps the parameter-set version, opens the
 * upgrade, then downloads each allowed component and waits for its installation. The steps return
 * false only after Fail has recorded the reason, posted the events, dropped the package and set
 * the outcome, so their callers just return. component_ and percent_ follow the download so that
 * Fail can name where it stopped. Results reach the receiver through Post, and the other results
 * are meant to be read after Join.
 */
#include "firmware/UpgradeWorker.h"

#include "config/ParameterCommands.h"
#include "firmware/ComponentStream.h"
#include "firmware/ComponentTags.h"
#include "firmware/UpgradeMessages.h"
#include "firmware/UpgradeStream.h"
#include "link/Commands.h"
#include "link/MachineStatus.h"
#include "link/ThreadHandOff.h"

#include <QCoreApplication>
#include <QDateTime>
#include <system_error>

namespace velmora::firmware {

namespace {

// What an exchange that failed, or whose reply did not echo, counts as.
constexpr std::uint8_t kNoReplyStatus = 255;

// At the top level inheritedAllow is empty and each component's own flag counts; below that the
// container's decision replaces the child's flag. An allowed CONF child in a container that is not
// allowed is therefore passed over. A component is tested before its children.
const PackageComponent* FindStampSource(const std::vector<PackageComponent>& components,
                                        std::optional<bool> inheritedAllow) {
    for (const PackageComponent& c : components) {
        const bool allowed = inheritedAllow.value_or(c.allow);
        if (allowed && c.header.tag == tags::kCONF && c.result != ComparisonResult::NotPresent) {
            return &c;
        }
        if (const PackageComponent* found = FindStampSource(c.children, allowed)) {
            return found;
        }
    }
    return nullptr;
}

QString ComponentLabel(const PackageComponent& c) {
    return c.name + QStringLiteral(": ") + c.identifierText;
}

} // namespace

const PackageComponent* FindVersionStampSource(const std::vector<PackageComponent>& components) {
    return FindStampSource(components, std::nullopt);
}

UpgradeWorker::UpgradeWorker(link::LinkContext& link, Package package, QObject* receiver,
                             UpgradeSleeper& sleeper, UpgradeTiming timing)
    : link_(link), package_(std::move(package)), receiver_(receiver), sleeper_(sleeper),
      timing_(timing) {}

// The thread works on this object's members, and destroying a std::thread that is still joinable
// would terminate the program.
UpgradeWorker::~UpgradeWorker() {
    Join();
}

bool UpgradeWorker::Start() {
    // The exchange lets one caller through even when two call at once. The flag is never cleared,
    // so a worker whose thread could not be created cannot be started again.
    if (started_.exchange(true)) {
        return false;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Runs on the calling thread, which is free to touch the worker's members because no
        // worker thread exists.
        Fail(UpgradeFailure(UpgradeFailureKind::NoThread));
        return false;
    }
    return true;
}

void UpgradeWorker::Join() {
    // Not joinable when no thread was started or it was joined before, so repeated calls do
    // nothing.
    if (thread_.joinable()) {
        thread_.join();
    }
}

UpgradeOutcome UpgradeWorker::Run() {
    if (!package_) {
        return outcome_.load(); // ran before: the package is gone
    }
    StampParameterSetVersion();
    if (!Begin()) {
        return outcome_.load();
    }
    for (PackageComponent& component : package_->components) {
        if (!component.allow) {
            continue;
        }
        // On failure the package has already been destroyed and component refers to nothing, so it
        // must not be used before returning.
        if (!Download(component)) {
            return outcome_.load();
        }
        // Components after this one are not sent, and no status is polled.
        if (component.reboots) {
            // The controller restarts now; the reconnection reports the completion.
            Post(new UpgradeProgressEvent(100, UpgradeState::Restarting));
            Post(new UpgradeNotifyEvent(UpgradeNotice::Resume));
            package_.reset();
            outcome_.store(UpgradeOutcome::Restarting);
            return UpgradeOutcome::Restarting;
        }
        Post(new UpgradeProgressEvent(100, UpgradeState::Installing));
        if (!AwaitInstallation()) {
            return outcome_.load();
        }
    }
    // Also reached straight after Begin when no component is allowed.
    Post(new UpgradeProgressEvent(100, UpgradeState::Done));
    package_.reset();
    // Stored after the event is posted, so a receiver that handles the event quickly can still
    // read Running until it joins.
    outcome_.store(UpgradeOutcome::Done);
    return UpgradeOutcome::Done;
}

// A failure here does not stop the upgrade: each early return leaves stamped_ empty and Run goes
// on to Begin.
void UpgradeWorker::StampParameterSetVersion() {
    const PackageComponent* conf = FindVersionStampSource(package_->components);
    if (conf == nullptr) {
        return;
    }
    // Without the controller's own block there is nothing to stamp: writing a blank one would
    // erase the machine's identity.
    config::SnModelParams block;
    if (!config::ReadSnModel(link_, block)) {
        return;
    }
    // Only the version and the date change; the other fields go back as they were read.
    block.parameterSetVersion = {conf->header.version.major, conf->header.version.minor};
    block.setDate = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
    if (config::WriteSnModel(link_, block)) {
        stamped_ = block;
        link::CMD_FLASH_SN_MODEL(link_);
    }
}

bool UpgradeWorker::Begin() {
    std::uint8_t status = kNoReplyStatus;
    const PackageHeader& header = package_->header;
    // The controller is told the payload length less 32; unsigned wrap-around as it expects.
    if (!link::CMD_FW_UPGRADE_BEGIN(link_, header.magic, header.payloadLength - 32U, status)) {
        FailUnanswered(UpgradeFailure(UpgradeFailureKind::BeginUnanswered));
        return false;
    }
    // The controller did answer here, so the link state is not consulted and its status is kept
    // for the message.
    if (status != link::kStatusAccepted) {
        UpgradeFailure refused(UpgradeFailureKind::BeginRefused);
        refused.status = status;
        Fail(refused);
        return false;
    }
    return true;
}

bool UpgradeWorker::Download(PackageComponent& component) {
    const QByteArray padded = PadComponentStream(SerializeComponent(*package_, component));
    // Set before the first exchange, so that a refused start already names this component, at 0
    // percent.
    component_ = FailureComponentName(component);
    percent_ = 0;
    Post(new UpgradeComponentEvent(ComponentLabel(component), component_));

    // Padding yields at least 20 bytes, even for an empty stream, so the header copy stays within
    // the data.
    std::array<std::uint8_t, link::kFirmwareHeadSize> head{};
    std::copy_n(padded.constBegin(), head.size(), head.begin());
    if (!link::CMD_FW_COMPONENT_BEGIN(link_, head)) {
        FailUnanswered(UpgradeFailure(UpgradeFailureKind::ComponentRefused));
        return false;
    }
    // An empty stream pads to 0 - 492 + 512 = 20 bytes, a header without chunks. A stream of
    // exactly 20 bytes pads to 532 and passes with one chunk of zeros.
    if (static_cast<std::size_t>(padded.size()) <= link::kFirmwareHeadSize) {
        Fail(UpgradeFailure(UpgradeFailureKind::NothingToSend));
        return false;
    }
    return SendChunks(padded);
}

bool UpgradeWorker::SendChunks(const QByteArray& padded) {
    const auto paddedLength = static_cast<std::uint32_t>(padded.size());
    // Divides evenly because of the padding: a stream of 1000 bytes is padded to 1044, which gives
    // (1044 - 20) / 512 = 2 chunks.
    const std::size_t chunks = (static_cast<std::size_t>(padded.size()) - link::kFirmwareHeadSize) /
                               link::kFirmwareChunkSize;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(padded.constData());
    int lastPercent = -1;
    std::uint8_t status = kNoReplyStatus;
    // status is captured by reference, so the failure carries the reply to the current chunk.
    const auto chunkFailure = [chunks, &status](UpgradeFailureKind kind, std::size_t k) {
        UpgradeFailure failure(kind);
        failure.status = status;
        failure.chunk = static_cast<int>(k);
        failure.chunks = static_cast<int>(chunks);
        return failure;
    };
    for (std::size_t k = 1; k <= chunks; ++k) {
        const std::size_t at = link::kFirmwareHeadSize + (k - 1) * link::kFirmwareChunkSize;
        // Reset for each chunk; otherwise the previous chunk's status could pass for an answer to
        // this one.
        status = kNoReplyStatus;
        const link::Bytes<link::kFirmwareChunkSize> chunk(bytes + at, link::kFirmwareChunkSize);
        // status keeps kNoReplyStatus when the exchange failed or the reply did not echo.
        static_cast<void>(link::CMD_FW_COMPONENT_DATA(link_, chunk, status));
        if (status == kNoReplyStatus) {
            FailUnanswered(chunkFailure(UpgradeFailureKind::ChunkUnanswered, k));
            return false;
        }
        if (status == link::kStatusAccepted) {
            const int percent = DownloadPercent(static_cast<std::uint32_t>(k), paddedLength);
            // In a large component many chunks share one percentage, and only a change is posted.
            // With 1044 padded bytes chunk 1 gives 53200 / 1044 = 50.
            if (percent != lastPercent) {
                Post(new UpgradeProgressEvent(percent, UpgradeState::Downloading));
                lastPercent = percent;
                percent_ = percent;
            }
        } else if (status != link::kStatusComponentComplete) {
            Fail(chunkFailure(UpgradeFailureKind::ChunkRefused, k));
            return false;
        }
    }
    // Only the reply to the last chunk decides. A plain "accepted" there means the controller does
    // not regard the component as complete.
    if (status != link::kStatusComponentComplete) {
        Fail(UpgradeFailure(UpgradeFailureKind::NotConfirmed));
        return false;
    }
    // A chunk answered as complete does not update the percentage, so it is set here; a failure
    // during installation then shows 100.
    percent_ = 100;
    return true;
}

bool UpgradeWorker::AwaitInstallation() {
    std::array<std::uint8_t, link::kMachineStatusSize> record{};
    sleeper_.SleepFor(timing_.settle);
    // This first read only checks that the controller answers; the state is evaluated from the
    // polls below.
    if (!link::CMD_READ_STATUS(link_, record)) {
        FailUnanswered(UpgradeFailure(UpgradeFailureKind::StatusUnreadable));
        return false;
    }
    std::uint8_t state = 0;
    // With the default timing the pauses add up to 9000 * 10 ms = 90 s, plus the time of the
    // exchanges. State 0 ends the wait as installed and 2 as failed; other values keep it polling.
    for (int poll = 0; poll < timing_.maxPolls; ++poll) {
        // A refused reply carries no state: it must not read as "installed".
        if (!link::CMD_READ_STATUS(link_, record) ||
            link::DecodeMachineStatus(record).status != link::kStatusAccepted) {
            FailUnanswered(UpgradeFailure(UpgradeFailureKind::StatusUnreadable));
            return false;
        }
        state = link::DecodeMachineStatus(record).upgradeState;
        if (state == 0) {
            return true;
        }
        if (state == 2) {
            Fail(UpgradeFailure(UpgradeFailureKind::InstallationFailed));
            return false;
        }
        sleeper_.SleepFor(timing_.pollInterval);
    }
    UpgradeFailure unsettled(UpgradeFailureKind::InstallationTimedOut);
    unsettled.upgradeState = state;
    Fail(unsettled);
    return false;
}

UpgradeOutcome UpgradeWorker::FailUnanswered(UpgradeFailure failure) {
    // Replaces the whole failure, including its chunk and status numbers; Fail then adds the
    // component and percentage.
    if (link_.connected.load() == 0) {
        failure = UpgradeFailure(UpgradeFailureKind::LinkLost);
    }
    return Fail(std::move(failure));
}

UpgradeOutcome UpgradeWorker::Fail(UpgradeFailure failure) {
    failure.component = component_;
    failure.percent = percent_;
    // Copied before the event below takes the original by move.
    failure_ = failure;
    // The bar stays where the download stopped.
    Post(new UpgradeProgressEvent(percent_, UpgradeState::Failed, std::move(failure)));
    Post(new UpgradeNotifyEvent(UpgradeNotice::ResumeAfterFailure));
    // Ends the life of all components, so references into the package are invalid once Fail
    // returns.
    package_.reset();
    outcome_.store(UpgradeOutcome::Failed);
    return UpgradeOutcome::Failed;
}

// Takes ownership of event, which must come from new: it is deleted here or handed to Qt, which
// deletes it after delivery. The caller must not use it afterwards.
void UpgradeWorker::Post(QEvent* event) {
    if (receiver_ == nullptr) {
        delete event;
        return;
    }
    link::HandOffRelease(event); // the receiver acquires it before it reads the event
    QCoreApplication::postEvent(receiver_, event);
}

} // namespace velmora::firmware
