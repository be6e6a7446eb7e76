/*
 * Turns SIGTERM and SIGINT into a flag and a readable pipe end, so that a wait on descriptors
 * notices them too. Static initialisation sets this up, the pipe before the handlers that write to
 * it.
 */
#include "platform/linux/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace linuxwindow {

namespace {

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t came = 0;

extern "C" void NoteSignal(int) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    came = 1;
    if (pipeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(pipeFds[1], &byte, 1);
    }
    errno = saved;
}

void NoteIfDefault(int signal) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
        return;
    struct sigaction noted {};
    noted.sa_handler = NoteSignal;
    sigemptyset(&noted.sa_mask);
    // A wait cut short by the signal goes on; the pipe wakes it.
    noted.sa_flags = SA_RESTART;
    sigaction(signal, &noted, nullptr);
}

const bool installed = [] {
    // Non-blocking, since a write to a full pipe would otherwise hang inside the handler.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        pipeFds[0] = pipeFds[1] = -1;
    NoteIfDefault(SIGTERM);
    NoteIfDefault(SIGINT);
    return true;
}();

} // namespace

int SignalFd() {
    return pipeFds[0];
}

bool SignalCame() {
    return came != 0;
}

} // namespace linuxwindow
