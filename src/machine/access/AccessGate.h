#pragma once

#include <QString>
#include <functional>

namespace velmora::machine {

// The engineering unlock and the unsafe-mode check. Unlocking is application-wide and lasts
// for the rest of the run; the unsafe-mode password opens its dialog once per entry and
// unlocks nothing.
class AccessGate {
public:
    // What the user is told after typing a password at a prompt: "Access granted" or "Wrong
    // password", nothing that hints at the password itself; nothing when nothing was typed (the
    // prompt was cancelled).
    struct Answer {
        bool granted = false;
        QString text;
    };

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

    // The prompts' answers. The engineering one unlocks as SubmitEngineeringPassword does; granted
    // is true only for the typing that unlocked.
    Answer AnswerEngineering(const QString& typed) {
        const bool granted = SubmitEngineeringPassword(typed);
        return {granted, TextFor(typed, granted || (unlocked_ && engineering_(typed)))};
    }
    Answer AnswerUnsafeMode(const QString& typed) const {
        const bool granted = AcceptsUnsafeModePassword(typed);
        return {granted, TextFor(typed, granted)};
    }

private:
    static QString TextFor(const QString& typed, bool right) {
        if (typed.isEmpty()) {
            return {};
        }
        return right ? QStringLiteral("Access granted") : QStringLiteral("Wrong password");
    }

    Checker engineering_;
    Checker unsafeMode_;
    bool unlocked_ = false;
};

} // namespace velmora::machine
