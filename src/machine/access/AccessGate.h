#pragma once

#include <QString>
#include <functional>

namespace velmora::machine {

// The engineering unlock and the unsafe-mode check. Unlocking is application-wide and lasts
// for the rest of the run; the unsafe-mode password opens its dialog once per entry and
// unlocks nothing.
class AccessGate {
public:
    // Compares typed text against one expected digest; the application passes CheckPassword
    // bound to the digests of the build.
    using Checker = std::function<bool(const QString& typed)>;

    AccessGate(Checker engineering, Checker unsafeMode)
        : engineering_(std::move(engineering)), unsafeMode_(std::move(unsafeMode)) {}

    bool EngineeringUnlocked() const { return unlocked_; }

    // True exactly once: for the first correct engineering password of the run. Callers insert
    // the engineering menu items only then.
    bool SubmitEngineeringPassword(const QString& typed) {
        if (unlocked_ || !engineering_(typed)) {
            return false;
        }
        unlocked_ = true;
        return true;
    }

    bool AcceptsUnsafeModePassword(const QString& typed) const { return unsafeMode_(typed); }

private:
    Checker engineering_;
    Checker unsafeMode_;
    bool unlocked_ = false;
};

} // namespace velmora::machine
