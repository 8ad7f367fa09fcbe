/*
 * Carries controller messages through Qt's event queue, with a release mark before the post and an
 * acquire mark before the event is read or freed.
 */
#include "link/ReplyEvent.h"

#include "link/ControllerMessages.h"
#include "link/ThreadHandOff.h"

#include <QCoreApplication>
#include <utility>

namespace velmora::link {

ReplyEvent::ReplyEvent(int message) : QEvent(EventTypeOf(message)) {}

ReplyEvent::ReplyEvent(int message, std::uint8_t status, std::unique_ptr<std::uint8_t[]> copy,
                       std::size_t length)
    : QEvent(EventTypeOf(message)), status_(status), copy_(std::move(copy)), length_(length) {}

ReplyEvent::~ReplyEvent() {
    // Runs before the members are freed, and covers an event that was deleted without being
    // received.
    HandOffAcquire(this);
}

void PostControllerMessage(QObject* target, ReplyEvent* event) {
    // Must precede postEvent: once queued, the event belongs to Qt and may already be handled and
    // deleted on the other thread.
    HandOffRelease(event);
    QCoreApplication::postEvent(target, event);
}

const ReplyEvent* ReceiveControllerMessage(QEvent* event) {
    HandOffAcquire(event);
    return IsControllerMessage(static_cast<int>(event->type())) ? static_cast<ReplyEvent*>(event)
                                                                : nullptr;
}

} // namespace velmora::link
