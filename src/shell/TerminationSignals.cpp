/*
 * Turns termination signals into ordinary calls from the Qt event loop by way of a pipe: the
 * handler writes a byte, a notifier sees the read end become readable, and the callback runs
 * outside signal context. The constructor makes the pipe and installs the handler, deliverTo ties
 * the read end to the event loop, and the destructor undoes the constructor's work. The state sits
 * in file-level variables, as a signal handler gets no object pointer, so one instance at a time
 * can use it. On Windows the members do nothing.
 */
#include "TerminationSignals.h"

#ifndef _WIN32

#include <QObject>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

constexpr std::array<int, 3> caughtSignals = {SIGINT, SIGTERM, SIGHUP};

// The pipe's write end, for the handler; -1 while nothing catches.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;
int signalPipeReadEnd = -1;
std::array<struct sigaction, caughtSignals.size()> previousActions{};

extern "C" void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // The pipe does not block: a full pipe already holds a request to end.
    (void)!::write(signalPipeWriteEnd, &byte, 1);
    // The handler can interrupt code that is about to test errno after a failed call, so the write
    // must not change it.
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalPipeReadEnd = ends[0];
    // Both ends are stored before the first handler is installed, since a signal may arrive
    // straight after sigaction.
    signalPipeWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t n = 0; n < caughtSignals.size(); ++n) {
        // A signal the program was started to ignore (nohup, a background job) stays ignored.
        if (::sigaction(caughtSignals[n], nullptr, &previousActions[n]) == 0 &&
            previousActions[n].sa_handler != SIG_IGN)
            ::sigaction(caughtSignals[n], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (signalPipeReadEnd < 0)
        return;
    // The old actions come back before the pipe closes, so that no late signal writes to a closed
    // or reused descriptor.
    for (std::size_t n = 0; n < caughtSignals.size(); ++n)
        ::sigaction(caughtSignals[n], &previousActions[n], nullptr);
    ::close(signalPipeWriteEnd);
    ::close(signalPipeReadEnd);
    signalPipeWriteEnd = -1;
    signalPipeReadEnd = -1;
}

void TerminationSignals::deliverTo(QObject* owner, std::function<void()> onSignal) {
    if (signalPipeReadEnd < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipeReadEnd, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner,
                     [onSignal = std::move(onSignal)] {
                         char bytes[16];
                         // Empties the pipe until the non-blocking read finds nothing. Signals
                         // that piled up therefore give one onSignal call together.
                         while (::read(signalPipeReadEnd, bytes, sizeof bytes) > 0) {
                         }
                         onSignal();
                     });
}

} // namespace shell

#else

namespace shell {
TerminationSignals::TerminationSignals() = default;
TerminationSignals::~TerminationSignals() = default;
void TerminationSignals::deliverTo(QObject*, std::function<void()>) {}
} // namespace shell

#endif
