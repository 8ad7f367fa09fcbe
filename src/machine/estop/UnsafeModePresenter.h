#pragma once

#include <QString>

namespace velmora::config {
class ParameterStore;
}

namespace velmora::machine {

class CommandPort;

// The error windows set this high switch the following- and synchronization-error faults off
// until the controller restarts (nothing in the tool sets them back).
inline constexpr unsigned kFaultWindowOff = 0x3FFFFFFF;

// The Unsafe Mode dialog's rules. A fault counts as switched off when the X axis of the read
// copy carries the switched-off window. Disabling writes the read copy with the window of every
// axis switched off; only an accepted write becomes the read copy and disables the button, so a
// refused or failed write leaves the fault on, the button usable and a failure text shown.
class UnsafeModePresenter {
public:
    UnsafeModePresenter(CommandPort& port, config::ParameterStore& store)
        : port_(port), store_(store) {}

    bool FollowingButtonEnabled() const;
    bool SynchronizationButtonEnabled() const;
    // Empty until a write failed; the last failure otherwise.
    const QString& FailureText() const { return failure_; }

    void DisableFollowingErrorFault();
    void DisableSynchronizationErrorFault();

private:
    CommandPort& port_;
    config::ParameterStore& store_;
    QString failure_;
};

} // namespace velmora::machine
