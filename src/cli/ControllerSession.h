#pragma once

// A connection to the controller named by --device (link/DeviceChoice.h). It runs the link
// supervisor as the application does and waits for its connect message.

#include "link/DeviceChoice.h"
#include "link/LinkContext.h"
#include "link/TransferObserver.h"
#include "machine/ControllerState.h"
#include "sim/SimulatedMachine.h"

#include <QString>
#include <chrono>
#include <memory>

namespace velmora::cli {

class ControllerSession {
public:
    static constexpr std::chrono::milliseconds kConnectTime{3000};

    // recorder, when given, is shown the controller's traffic (it must outlive the session).
    explicit ControllerSession(link::TransferObserver* recorder = nullptr);
    ~ControllerSession();
    ControllerSession(const ControllerSession&) = delete;
    ControllerSession& operator=(const ControllerSession&) = delete;

    // False with a message in error when nothing connects.
    bool Connect(const link::DeviceChoice& device, QString& error,
                 std::chrono::milliseconds limit = kConnectTime);
    link::LinkContext& Link() { return *link_; }
    // The reply to the connect request (its protocol level tells the controller's layouts).
    const machine::ReplyBytes& ConnectReply() const;
    bool Connected() const;

private:
    class Receiver;
    link::TransferObserver* recorder_;
    std::shared_ptr<sim::SimulatedMachine> machine_; // only for "sim"
    std::unique_ptr<Receiver> receiver_;
    std::unique_ptr<link::LinkContext> link_;
};

} // namespace velmora::cli
