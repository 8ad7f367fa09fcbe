/*
 * Moves function calls to another thread as Qt events and marks the crossing for ThreadSanitizer.
 * Post wraps the function in a CallEvent, marks it released and queues it; event() on the
 * receiving thread marks it acquired and runs it. The event's address is the key that joins the
 * two marks, so both sides must pass the same pointer.
 */
#include "link/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define VELMORA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang answers through __has_feature. The test has its own #if because a preprocessor without
// that operator could not parse it as part of a longer condition.
#define VELMORA_TSAN 1
#endif
#endif
#ifdef VELMORA_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace velmora::link {
namespace {

// Registered at run time so that it differs from other registered types; event() relies on this
// when it casts by type alone.
const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), call_(std::move(call)) {}
    CallEvent(const CallEvent&) = delete;
    CallEvent& operator=(const CallEvent&) = delete;
    CallEvent(CallEvent&&) = delete;
    CallEvent& operator=(CallEvent&&) = delete;
    // Also when the call is dropped unrun (its object died first), on the object's thread.
    ~CallEvent() override { HandOffAcquire(this); }

    void Run() const { call_(); }

private:
    std::function<void()> call_;
};

} // namespace

void HandOffRelease([[maybe_unused]] const void* key) {
#ifdef VELMORA_TSAN
    __tsan_release(const_cast<void*>(key));
#endif
}

void HandOffAcquire([[maybe_unused]] const void* key) {
#ifdef VELMORA_TSAN
    __tsan_acquire(const_cast<void*>(key));
#endif
}

QueuedCalls::QueuedCalls(QObject* parent) : QObject(parent) {}

void QueuedCalls::Post(std::function<void()> call) {
    auto* event = new CallEvent(std::move(call));
    HandOffRelease(event);
    QCoreApplication::postEvent(this, event);
}

bool QueuedCalls::event(QEvent* event) {
    HandOffAcquire(event); // before reading anything of it
    // Other events sent to the object, such as a deferred delete, still need QObject's own
    // handling.
    if (event->type() != kCallEvent) {
        return QObject::event(event);
    }
    static_cast<CallEvent*>(event)->Run();
    return true;
}

} // namespace velmora::link
