#pragma once

// The process-wide link record: the controller device, the connection flag and value, the
// events and the link thread, and the target the controller messages are posted to.
//
//   StartLink  starts the link thread (one per context)
//   StopLink   asks it to end and waits up to 3000 ms
//   The thread opens the device every 100 ms while there is none, drains stale input, performs
//   the connect handshake, counts the connection in events, posts WM_CTRL_CONNECTED and then
//   sleeps until the link goes down (one WM_CTRL_DISCONNECTED per loss) or the link is stopped.

#include "link/CPH2DeviceFileInfo.h"
#include "link/LinkEvents.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace velmora::link {

class LinkContext {
public:
    // The device identifiers default to the controller's build settings.
    explicit LinkContext(std::unique_ptr<UsbBackend> backend);
    LinkContext(std::unique_ptr<UsbBackend> backend, std::uint16_t vendorId,
                std::uint16_t productId);
    // Stops the link thread if it still runs and waits for it: nothing outlives the context.
    ~LinkContext();
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    CPH2DeviceFileInfo device;
    LinkEvents events;
    // Non-zero while the device is open.
    std::atomic<std::uint32_t> connected{0};
    // Mixed into the check word of every request; 0 until the connect reply sets it.
    std::atomic<std::uint32_t> connectionValue{0};
    // Set once the connect reply has set connectionValue, cleared when the link drops. Commands
    // wait for it: one stamped while the device is open but the handshake not done would carry
    // the old value, and the controller would refuse it (a refusal that a read accepted by its
    // echo alone would take for an answer).
    std::atomic<bool> handshaken{false};

    // Whether commands may be sent: the device is open and the handshake is done.
    bool ReadyForCommands() const { return connected.load() != 0 && handshaken.load(); }

    std::uint16_t VendorId() const { return vendorId_; }
    std::uint16_t ProductId() const { return productId_; }

    // The object controller messages are posted to (the main frame); null drops them.
    void SetTarget(QObject* target);
    QPointer<QObject> Target() const;

    bool IsThreadRunning() const { return threadRunning_.load(); }

private:
    friend bool StartLink(LinkContext& link, QObject* frame);
    friend bool StopLink(LinkContext& link, std::chrono::milliseconds limit);
    friend void RunLinkThread(LinkContext& link);

    std::uint16_t vendorId_;
    std::uint16_t productId_;
    mutable std::mutex targetMutex_;
    QPointer<QObject> target_;
    std::mutex threadMutex_; // guards thread_
    std::thread thread_;
    std::atomic<bool> threadRunning_{false};
};

inline constexpr std::chrono::milliseconds kLinkRetryInterval{100};
inline constexpr std::chrono::milliseconds kStopLinkLimit{3000};
// Protocol level from which an offered connection value of 0 is taken as all bits set.
inline constexpr std::uint32_t kProtocolLevel = 4;

// Switches the device's error box off, records frame as the message target and starts the link
// thread unless one runs. False when the thread could not be created: the tool then runs without
// a link and every command fails.
bool StartLink(LinkContext& link, QObject* frame);

// Signals stop and waits up to limit for the thread to end. False when it did not end in time;
// the context's destructor still waits for it.
bool StopLink(LinkContext& link, std::chrono::milliseconds limit = kStopLinkLimit);

// The link thread's body; exposed for StartLink only.
void RunLinkThread(LinkContext& link);

// The connection value a connect reply yields: the offered value (u32 at 16); from protocol
// level 4 (u32 at 12) on, an offered 0 becomes 0xFFFFFFFF.
std::uint32_t ConnectionValueFrom(std::uint32_t protocolLevel, std::uint32_t offered);

} // namespace velmora::link
