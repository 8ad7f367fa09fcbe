#pragma once

// A connection to the controller named by --device: "usb" (the real controller), "sim" (a
// simulated controller inside this process) or "tcp://127.0.0.1:PORT" / "unix:NAME" (a
// velmora-sim in another process). It runs the link supervisor as the application does and
// waits for its connect message.

#include "link/LinkContext.h"
#include "sim/SimulatedMachine.h"

#include <QString>
#include <chrono>
#include <memory>

namespace velmora::cli {

class ControllerSession {
public:
    static constexpr std::chrono::milliseconds kConnectTime{3000};

    ControllerSession();
    ~ControllerSession();
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;

    // False with a message in error when device is not a known form or nothing connects.
    bool Connect(const QString& device, QString& error,
                 std::chrono::milliseconds limit = kConnectTime);
    link::LinkContext& link() { return *link_; }
    bool connected() const;

private:
    class Receiver;
    std::shared_ptr<sim::SimulatedMachine> machine_; // only for "sim"
    std::unique_ptr<Receiver> receiver_;
    std::unique_ptr<link::LinkContext> link_;
};

// The backend for a --device value, or null (error says why).
std::unique_ptr<link::UsbBackend>
BackendFor(const QString& device, std::shared_ptr<sim::SimulatedMachine>& machine, QString& error);

} // namespace velmora::cli
