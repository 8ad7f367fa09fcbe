#include "link/ReplyEvent.h"

#include "link/ControllerMessages.h"

#include <QCoreApplication>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELMORA_TSAN 1
#endif
#endif
#ifdef VELMORA_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace velmora::link {
namespace {

// Everything the posting thread wrote into the event (and its reply copy) happens before
// whatever the receiving thread does with it after the matching acquire.
void ReleaseHandOff([[maybe_unused]] QEvent* event) {
#ifdef VELMORA_TSAN
    __tsan_release(event);
#endif
}

void AcquireHandOff([[maybe_unused]] QEvent* event) {
#ifdef VELMORA_TSAN
    __tsan_acquire(event);
#endif
}

} // namespace

ReplyEvent::ReplyEvent(int message) : QEvent(EventTypeOf(message)) {}

ReplyEvent::ReplyEvent(int message, std::uint8_t status, std::unique_ptr<std::uint8_t[]> copy,
                       std::size_t length)
    : QEvent(EventTypeOf(message)), status_(status), copy_(std::move(copy)), length_(length) {}

ReplyEvent::~ReplyEvent() {
    AcquireHandOff(this);
}

void PostControllerMessage(QObject* target, ReplyEvent* event) {
    ReleaseHandOff(event);
    QCoreApplication::postEvent(target, event);
}

const ReplyEvent* ReceiveControllerMessage(QEvent* event) {
    AcquireHandOff(event);
    return IsControllerMessage(static_cast<int>(event->type())) ? static_cast<ReplyEvent*>(event)
                                                                : nullptr;
}

} // namespace velmora::link
