#pragma once

// The controller messages posted to the main frame, one per published reply kind. Their values
// are the QEvent types of the posted ReplyEvent (all lie inside Qt's user event range).

#include <QEvent>

namespace velmora::link {

inline constexpr int WM_CTRL_FIRST = 0x8100;
inline constexpr int WM_CTRL_LAST = 0x81FF;

inline constexpr int WM_CTRL_CONNECTED = 0x8101;     // reply to 10/0, 508 bytes
inline constexpr int WM_CTRL_DISCONNECTED = 0x8102;  // link lost, no reply
inline constexpr int WM_CTRL_STATUS = 0x8106;        // reply to 10/3, 508 bytes
inline constexpr int WM_CTRL_AXIS_FEEDBACK = 0x810D; // reply to 11/38, 508 bytes
inline constexpr int WM_CTRL_VOLUME = 0x810E;        // reply to 11/15, 508 bytes
inline constexpr int WM_CTRL_ZOOM_PARAMS = 0x8110;   // reply to 11/51, 508 bytes
inline constexpr int WM_CTRL_SYNC_SETTINGS = 0x8111; // reply to 12/30, 508 bytes
inline constexpr int WM_CTRL_LEAD_CAL = 0x8112;      // reply to 11/20, 508 bytes
inline constexpr int WM_CTRL_TEMP_SENSORS = 0x8113;  // reply to 12/70, 508 bytes
inline constexpr int WM_CTRL_INDEX_COUNT = 0x8114;   // reply to 11/19, 1020 bytes

static_assert(WM_CTRL_LAST <= QEvent::MaxUser && WM_CTRL_FIRST >= QEvent::User);

constexpr QEvent::Type EventTypeOf(int message) {
    return static_cast<QEvent::Type>(message);
}

constexpr bool IsControllerMessage(int type) {
    return type >= WM_CTRL_FIRST && type <= WM_CTRL_LAST;
}

} // namespace velmora::link
