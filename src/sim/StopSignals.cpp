/*
 * Carries stop signals from the handler to the Qt event loop through a pipe held in file-level
 * variables, since a handler receives no object pointer. Install sets up the pipe and notifier
 * before the handlers, and the destructor takes them down in the opposite order.
 */
#include "sim/StopSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velmora::sim {
namespace {

// The pipe's ends; written by the handler, so plain ints set before the handlers go in.
int pipeRead = -1;
int pipeWrite = -1;

constexpr std::array kStopSignals{SIGINT, SIGTERM};

extern "C" void OnStopSignal(int number) {
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a stop request; losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &byte, 1);
    errno = saved;
}

QString NameOf(int number) {
    return number == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM");
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {}

StopSignals::~StopSignals() {
    if (notifier_) {
        struct sigaction restore {};
        restore.sa_handler = SIG_DFL;
        // Default actions return first, so the handler cannot write to a closed descriptor.
        for (const int number : kStopSignals) {
            ::sigaction(number, &restore, nullptr);
        }
        notifier_.reset();
        ::close(pipeRead);
        ::close(pipeWrite);
        pipeRead = pipeWrite = -1;
    }
}

bool StopSignals::Install() {
    std::array<int, 2> ends{};
    // Non-blocking keeps the handler from hanging on a full pipe.
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = QStringLiteral("cannot create the signal pipe: %1")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    pipeRead = ends[0];
    pipeWrite = ends[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::OnReadable);

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kStopSignals) {
        if (::sigaction(number, &action, nullptr) != 0) {
            error_ = QStringLiteral("cannot handle %1: %2")
                         .arg(NameOf(number), QString::fromLocal8Bit(std::strerror(errno)));
            // What is already set up stays in place until the destructor undoes it.
            return false;
        }
    }
    return true;
}

void StopSignals::OnReadable() {
    unsigned char byte = 0;
    // Reads one signal a time; a byte left over makes the notifier fire again.
    if (::read(pipeRead, &byte, 1) == 1) {
        emit Received(NameOf(byte));
    }
}

} // namespace velmora::sim
