#pragma once

#include <QString>
#include <mutex>

namespace velmora::machine {

// The texts the one e-stop warning window can show, by their string-table numbers.
enum class WarningText : int {
    None = 0,
    PendantReleased = 6299,
    ChassisReleased = 6312,
    ReleaseBeforeClearing = 6380,
};

QString WarningTextString(WarningText text);

// What the warning needs from its window: the window itself lives in the application.
class EStopWarningWindow {
public:
    virtual ~EStopWarningWindow() = default;
    virtual void CreateWindow() = 0;
    virtual void SetWindowText(const QString& text) = 0;
    virtual void ShowWindow() = 0;
    virtual void DestroyWindow() = 0;
};

// The single modeless warning shared by every view and the frame. The shown flag and the text
// number travel together under one lock, so show and close requests from any window stay
// consistent with what is on screen.
class EStopWarning {
public:
    explicit EStopWarning(EStopWarningWindow& window) : window_(window) {}

    void Show(WarningText text);
    void Close();

    bool IsShown() const;
    WarningText ShownText() const;

private:
    EStopWarningWindow& window_;
    mutable std::mutex mutex_;
    bool shown_ = false;
    WarningText text_ = WarningText::None;
};

} // namespace velmora::machine
