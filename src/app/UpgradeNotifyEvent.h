#pragma once

#include <QEvent>

namespace velmora::app {

// WM_UPGRADE_NOTIFY: the firmware upgrade tells the views to stop (0) or resume (1, 2) polling.
inline constexpr int WM_UPGRADE_NOTIFY = 0x8000;

class UpgradeNotifyEvent : public QEvent {
public:
    explicit UpgradeNotifyEvent(int code)
        : QEvent(static_cast<QEvent::Type>(WM_UPGRADE_NOTIFY)), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace velmora::app
