// SIGTERM and SIGINT end the Linux window's program with 0, as a closed window does: the handler
// only notes the signal, and the backend's event wait, which watches SignalFd beside its display
// connection, ends the program from there. Noted from the program's start (before a window
// exists too); a signal ignored when the program started stays ignored.
#pragma once

namespace linuxwindow {

// Readable once a signal came.
int SignalFd();
bool SignalCame();

} // namespace linuxwindow
