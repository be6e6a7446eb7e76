// The connection to the X server and its events: opening it, the errors that may pass, the wait
// for events (with no timer unless the start-up asks for one), and the dispatch of each event to
// the backend's part that handles it.
#include "platform/x11/x11.h"

#include "platform/linux/signals.h"
#include "platform/x11/state.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>

namespace x11 {

namespace {

State state;

// The X library's own handler, kept once for the errors that are faults.
int (*defaultErrorHandler)(Display*, XErrorEvent*) = nullptr;

// Errors about another client's window are no fault of ours: the window manager's frame, or its
// check window, can be gone by the time a request about it arrives. The program's own window
// destroyed by another client ends the program as a close request does. Any other error is a
// fault, and goes to the X library's default (its message, and exit 1).
int ToleratedError(Display* display, XErrorEvent* error) {
    if (state.ignoringErrors > 0)
        return 0;
    if (state.window != 0 && error->resourceid == state.window &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        state.gone = true;
        return 0;
    }
    if (error->error_code == BadWindow && error->resourceid != state.window)
        return 0;
    return defaultErrorHandler != nullptr ? defaultErrorHandler(display, error) : 0;
}

// The server went away: the program says so in its one line and ends with 1. Nothing more may be
// asked of the connection.
int ConnectionLost(Display*) {
    state.gone = true;
    GraphicsLost();
}

bool IsOwn(const XEvent& event) {
    return event.xany.window == state.window;
}

// Whether an event may be handled now: a key press only while the key buffer has room for its
// codes, so that what does not fit waits in the queue instead of being dropped.
bool Fits(const XEvent& event) {
    return event.type != KeyPress || KeyboardRoom() >= 2;
}

void Handle(XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        KeyEvent(event);
        return;
    case MappingNotify:
        KeyboardMappingChanged(event);
        return;
    case FocusIn:
        // The releases of keys held while the window had no focus went elsewhere.
        if (IsOwn(event))
            std::fill(std::begin(state.keyDown), std::end(state.keyDown), false);
        break;
    case ClientMessage:
        if (IsOwn(event) && event.xclient.message_type == state.atoms.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == state.atoms.wmDeleteWindow)
            BackendHalt(0);
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == state.window) {
            state.gone = true;
            BackendHalt(0);
        }
        break;
    default:
        if (event.type == state.xkbEvent) {
            KeyboardMappingChanged(event);
            return;
        }
        break;
    }
    PictureEvent(event);
    DesktopEvent(event);
    // What the desktop's part asked is sent before the next wait. (A key press and the present's
    // completion ask nothing: the connection is left alone for them, as every flush also reads.)
    if (event.type != state.picture.completionEvent)
        XFlush(state.display);
}

// A close request, or the window's end, waiting behind keys that do not fit yet.
Bool EndRequest(Display*, XEvent* event, XPointer) {
    return (event->type == ClientMessage && event->xclient.window == state.window &&
            event->xclient.message_type == state.atoms.wmProtocols &&
            static_cast<Atom>(event->xclient.data.l[0]) == state.atoms.wmDeleteWindow) ||
           (event->type == DestroyNotify && event->xdestroywindow.window == state.window);
}

// Reads what has come on the connection (once: a wait's poll tells when more comes) and handles
// the events, as long as their codes fit.
void TakeEvents() {
    XEventsQueued(state.display, QueuedAfterReading);
    while (XQLength(state.display) > 0) {
        XEvent event;
        XPeekEvent(state.display, &event);
        if (!Fits(event)) {
            if (XCheckIfEvent(state.display, &event, EndRequest, nullptr))
                Handle(event);
            return;
        }
        XNextEvent(state.display, &event);
        Handle(event);
    }
}

// Sleeps until the connection or a signal has something, or the time is up (-1: no time).
void Wait(int timeoutMs) {
    pollfd fds[2] = {{ConnectionNumber(state.display), POLLIN, 0},
                     {linuxwindow::SignalFd(), POLLIN, 0}};
    const int count = fds[1].fd >= 0 ? 2 : 1;
    const int64_t end = NowMs() + std::max(timeoutMs, 0);
    for (;;) {
        const int left = timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(end - NowMs(), 0));
        const int ready = poll(fds, count, left);
        if (ready >= 0 || errno != EINTR)
            return;
    }
}

} // namespace

State& S() {
    return state;
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void IgnoreErrorsBegin() {
    XSync(state.display, False);
    ++state.ignoringErrors;
}

void IgnoreErrorsEnd() {
    XSync(state.display, False);
    --state.ignoringErrors;
}

bool Open() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    state = State{};
    state.display = display;
    state.screen = DefaultScreen(display);
    state.root = RootWindow(display, state.screen);
    state.visual = DefaultVisual(display, state.screen);
    state.depth = DefaultDepth(display, state.screen);
    // Drawn in 32-bit pixels: a TrueColor visual of 24 or 32 bits, as every server of today has.
    if (state.visual->c_class != TrueColor || (state.depth != 24 && state.depth != 32)) {
        XCloseDisplay(display);
        state.display = nullptr;
        return false;
    }
    static bool handlersSet = false;
    if (!handlersSet) {
        defaultErrorHandler = XSetErrorHandler(ToleratedError);
        XSetIOErrorHandler(ConnectionLost);
        handlersSet = true;
    }
    StartKeys();
    CreateWindow();
    StartPicture();
    Map();
    // Keys go to the program only once its window is on the screen. Waited for in the event
    // loop: a close request or a signal end the program meanwhile, and a dropped map request is
    // made again.
    while (!state.desktop.everMapped && RetryDelay() >= 0)
        Pump(-1);
    return true;
}

void Close() {
    if (state.display == nullptr)
        return;
    if (!state.gone) {
        EndPicture();
        XDestroyWindow(state.display, state.window);
        XCloseDisplay(state.display);
    }
    // Gone: the connection ends with the process; asking anything of it would fail.
    state.display = nullptr;
    state.window = 0;
}

bool Gone() {
    return state.gone;
}

Display* Connection() {
    return state.display;
}

unsigned long OwnWindow() {
    return state.window;
}

void Present(const uint8_t* framebuffer, const DrawnRows& drawn) {
    if (state.display == nullptr)
        return;
    PresentRows(framebuffer, drawn);
}

void Pump(int timeoutMs) {
    if (state.display == nullptr)
        return;
    if (linuxwindow::SignalCame())
        BackendHalt(0);
    // Until the window is on the screen and has the focus, it asks again now and then.
    const int retry = RetryDelay();
    if (retry >= 0 && (timeoutMs < 0 || timeoutMs > retry))
        timeoutMs = std::max(retry, 1);
    if (timeoutMs != 0 && XQLength(state.display) == 0)
        Wait(timeoutMs);
    if (linuxwindow::SignalCame())
        BackendHalt(0);
    TakeEvents();
    if (state.gone)
        BackendHalt(0);
    if (state.switchDue) {
        state.switchDue = false;
        ToggleFullScreen();
        XFlush(state.display);
        // The user's last use of the window, for the window manager's decisions on the focus:
        // told with the switch (which the window manager handles anyway), not with every key.
        const long time = static_cast<long>(state.switchTime);
        XChangeProperty(state.display, state.window, state.atoms.netWmUserTime, XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&time), 1);
    }
    RetryMap();
    PaintIfStale();
}

} // namespace x11
