/*
 * Maps a reply's first two bytes to a controller message and posts a copy of the reply to the
 * link's target. The tests for length, route and target come before the allocation, so a dropped
 * reply costs no memory. The posted event owns the copy, so the caller's buffer is free for reuse
 * once the call returns.
 */
#include "link/ReplyDispatcher.h"

#include "link/ControllerMessages.h"
#include "link/ReplyEvent.h"

#include <algorithm>
#include <array>
#include <new>

namespace velmora::link {
namespace {

struct Route {
    std::uint8_t category;
    std::uint8_t code;
    int message;
};

// A reply type needs a row here to be posted at all; DispatchReply takes the 0 of a failed lookup
// as a reason to drop it.
constexpr std::array kRoutes{
    Route{10, 0, WM_CTRL_CONNECTED},     Route{10, 3, WM_CTRL_STATUS},
    Route{11, 15, WM_CTRL_VOLUME},       Route{11, 19, WM_CTRL_INDEX_COUNT},
    Route{11, 20, WM_CTRL_LEAD_CAL},     Route{11, 38, WM_CTRL_AXIS_FEEDBACK},
    Route{11, 51, WM_CTRL_ZOOM_PARAMS},  Route{12, 30, WM_CTRL_SYNC_SETTINGS},
    Route{12, 70, WM_CTRL_TEMP_SENSORS},
};

} // namespace

int MessageForReply(std::uint8_t category, std::uint8_t code) {
    for (const auto& route : kRoutes) {
        if (route.category == category && route.code == code) {
            return route.message;
        }
    }
    return 0;
}

bool DispatchReply(LinkContext& link, std::span<const std::uint8_t> reply) {
    // Byte 3 is read as the status below, so a reply needs at least four bytes.
    if (reply.size() < 4) {
        return false;
    }
    const int message = MessageForReply(reply[0], reply[1]);
    if (message == 0) {
        return false;
    }
    const QPointer<QObject> target = link.Target();
    if (target.isNull()) {
        return false;
    }
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[reply.size()]);
    if (!copy) {
        return false;
    }
    std::copy(reply.begin(), reply.end(), copy.get());
    // A reply 11, 15, 0, 2 posts WM_CTRL_VOLUME with status 2; for 10, 0 byte 3 is not taken as a
    // status.
    const std::uint8_t status = message == WM_CTRL_CONNECTED ? 0 : reply[3];
    PostControllerMessage(target.data(),
                          new ReplyEvent(message, status, std::move(copy), reply.size()));
    return true;
}

bool PostDisconnected(LinkContext& link) {
    const QPointer<QObject> target = link.Target();
    if (target.isNull()) {
        return false;
    }
    PostControllerMessage(target.data(), new ReplyEvent(WM_CTRL_DISCONNECTED));
    return true;
}

} // namespace velmora::link
