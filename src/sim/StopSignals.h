#pragma once

// SIGINT and SIGTERM as events of the Qt event loop. The handler only writes the signal number
// into a pipe (the one thing a signal handler may safely do here); a QSocketNotifier on the
// other end turns it into a Received() signal on the thread that created the object, where the
// program can stop cleanly. One instance per process.

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace velmora::sim {

class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // Installs the handlers. False (with the reason in error()) when the pipe or a handler
    // could not be set up.
    bool Install();
    QString Error() const { return error_; }

signals:
    // name is "SIGINT" or "SIGTERM".
    void Received(const QString& name);

private:
    void OnReadable();

    std::unique_ptr<QSocketNotifier> notifier_;
    QString error_;
};

} // namespace velmora::sim
