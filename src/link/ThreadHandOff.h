#pragma once

// Hand-offs between threads through Qt's event queue, made visible to ThreadSanitizer. Qt is not
// instrumented: neither the queue's lock nor the counts behind which Qt frees what it carried
// are seen, so an object built on one thread and read or freed on another after travelling
// through the queue looks like a race. The marks below say what the queue guarantees; outside a
// ThreadSanitizer build they do nothing.

#include <QObject>
#include <functional>

namespace velmora::link {

// What this thread did before HandOffRelease(key) happens before what another thread does after
// HandOffAcquire(key).
void HandOffRelease(const void* key);
void HandOffAcquire(const void* key);

// Runs functions on the thread of its parent from that thread's event loop; any thread may post.
// Pending calls are dropped with the object (it dies with its parent), so a call never runs on
// an object that is gone.
class QueuedCalls : public QObject {
public:
    explicit QueuedCalls(QObject* parent);

    void Post(std::function<void()> call);

protected:
    bool event(QEvent* event) override;
};

} // namespace velmora::link
