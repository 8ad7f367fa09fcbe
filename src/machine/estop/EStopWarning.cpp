/*
 * Shows one warning window and turns each text number into its words. Show creates the window on
 * first use and Close destroys it. The window calls run under the same lock as the flag and
 * number, so the window must not call back into this object on that thread: the mutex is not
 * recursive.
 */
#include "machine/estop/EStopWarning.h"

namespace velmora::machine {

QString WarningTextString(WarningText text) {
    switch (text) {
    case WarningText::PendantReleased:
        return QStringLiteral("The Emergency Stop button has been released.\nPlease ensure the "
                              "machine is in a safe condition before continuing!");
    case WarningText::ChassisReleased:
        return QStringLiteral("The Chassis Emergency Stop button has been released.\nPlease "
                              "ensure the machine is in a safe condition before continuing!");
    case WarningText::ReleaseBeforeClearing:
        return QStringLiteral("The Estop must be released before faults can be cleared");
    case WarningText::None:
        break;
    }
    return {};
}

void EStopWarning::Show(WarningText text) {
    const std::lock_guard lock(mutex_);
    if (!shown_) {
        window_.CreateWindow();
        shown_ = true;
    }
    if (text_ != text) {
        window_.SetWindowText(WarningTextString(text));
        text_ = text;
    }
    window_.ShowWindow();
}

void EStopWarning::Close() {
    const std::lock_guard lock(mutex_);
    if (!shown_) {
        return;
    }
    shown_ = false;
    // Forgetting the number makes the next Show set the text again; an unchanged number would skip
    // that call on the new window.
    text_ = WarningText::None;
    window_.DestroyWindow();
}

bool EStopWarning::IsShown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

WarningText EStopWarning::ShownText() const {
    const std::lock_guard lock(mutex_);
    return text_;
}

} // namespace velmora::machine
