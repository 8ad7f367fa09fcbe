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
        : m_engineering(std::move(engineering)), m_unsafeMode(std::move(unsafeMode)) {}

    bool engineeringUnlocked() const { return m_unlocked; }

    // True exactly once: for the first correct engineering password of the run. Callers insert
    // the engineering menu items only then.
    bool submitEngineeringPassword(const QString& typed) {
        if (m_unlocked || !m_engineering(typed)) {
            return false;
        }
        m_unlocked = true;
        return true;
    }

    bool acceptsUnsafeModePassword(const QString& typed) const { return m_unsafeMode(typed); }

private:
    Checker m_engineering;
    Checker m_unsafeMode;
    bool m_unlocked = false;
};

} // namespace velmora::machine
