#include "platform/sdl/x11_desktop.h"

#include "platform/keymap.h"

#include <SDL_syswm.h>

#include <algorithm>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#endif

namespace x11 {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

Display* display = nullptr;
Window window = 0;
Window root = 0;
// The window, also after Detach: errors about it may still come while the program ends.
Window ownWindow = 0;
// Destroyed by another client.
volatile bool windowGone = false;
bool screenChanged = false;
bool countsF11 = false;
bool f11Down = false;
int f11Presses = 0;
bool mapWanted = false;
bool everMapped = false;
bool focused = false;
bool fullScreenWanted = false;
// The server's time of the map request, for the request for the focus; 0 until known.
Time mapTime = 0;
Uint64 startUpEnd = 0;
Uint64 nextRetry = 0;
// Whether the window manager's state has said full screen since the map: until it has, a
// full-screen state missing during the start-up is the window manager's oversight (one that is
// itself starting, or has a rule of its own for the window, may map it without the state), not
// its user's decision.
bool stateSeen = false;
// A full-screen window that does not cover the screen (the window manager placed it under its
// panel, or kept the old size after a change of the screen's size) is asked for again, a few
// times, until when. It is looked at a moment after the window manager last moved the window
// or changed its state (0: no look due): nothing wakes the program while nothing happens.
Uint64 refitEnd = 0;
Uint64 nextRefit = 0;
int refitsLeft = 0;
// A running window manager maps a window within milliseconds; one that is itself starting may
// take seconds on a busy machine.
constexpr Uint64 kRetryMs = 100;
constexpr Uint64 kStartUpMs = 10000;
// A window manager fits a full-screen window itself soon after a change, if at all.
constexpr Uint64 kRefitDelayMs = 300;
constexpr Uint64 kRefitMs = 5000;
constexpr int kRefits = 3;

Atom netWmState = 0;
Atom netWmStateFullscreen = 0;
Atom netSupportingWmCheck = 0;
Atom netSupported = 0;
Atom netActiveWindow = 0;
Atom netWorkarea = 0;
Atom netCurrentDesktop = 0;
Atom motifWmHints = 0;
Atom timeProperty = 0;

// Errors of requests about a window that went away or is not viewable yet are expected here;
// the X library's default would end the program.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

class IgnoringErrors {
  public:
    IgnoringErrors() {
        XSync(display, False);
        previous_ = XSetErrorHandler(IgnoreError);
    }
    ~IgnoringErrors() {
        XSync(display, False);
        XSetErrorHandler(previous_);
    }
    IgnoringErrors(const IgnoringErrors&) = delete;
    IgnoringErrors& operator=(const IgnoringErrors&) = delete;

  private:
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

int (*defaultErrorHandler)(Display*, XErrorEvent*) = nullptr;

int ToleratedError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    // Another client destroyed the window: every request about it fails from then on, SDL's own
    // too, until the program has ended as on a close request.
    if (ownWindow != 0 && error->resourceid == ownWindow &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        windowGone = true;
        return 0;
    }
    // Another client's window (the window manager's frame, say, which it replaces as the screen
    // or the full-screen state changes) can be gone by the time a request about it arrives, as
    // SDL's own requests about such windows find: a race, no fault of ours, and the default
    // handler would end the program with 1.
    if (error->error_code == BadWindow && error->resourceid != ownWindow)
        return 0;
    return defaultErrorHandler != nullptr ? defaultErrorHandler(display, error) : 0;
}

// Up to `count` 32-bit items of a property of `of`, of the given type; false without it.
template <class Item>
bool ReadProperty(Window of, Atom property, Atom type, long offset, long count, Item* into,
                  unsigned long& got) {
    Atom actualType = 0;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    got = 0;
    if (XGetWindowProperty(display, of, property, offset, count, False, type, &actualType, &format,
                           &got, &after, &data) != Success)
        return false;
    const bool ok = data != nullptr && actualType == type && format == 32;
    if (ok)
        for (unsigned long i = 0; i < got && i < static_cast<unsigned long>(count); ++i)
            into[i] = static_cast<Item>(reinterpret_cast<const long*>(data)[i]);
    else
        got = 0;
    if (data != nullptr)
        XFree(data);
    return ok;
}

// The window a property of `of` names, or 0.
Window WindowProperty(Window of, Atom property) {
    Window value = 0;
    unsigned long got = 0;
    return ReadProperty(of, property, XA_WINDOW, 0, 1, &value, got) && got == 1 ? value : 0;
}

// The window manager's own check window, which it names on the root and on itself.
Window WindowManagerWindow() {
    Window check = WindowProperty(root, netSupportingWmCheck);
    if (check == 0)
        return 0;
    IgnoringErrors quiet;
    return WindowProperty(check, netSupportingWmCheck) == check ? check : 0;
}

// Whether a list of atoms (a property of `of`, at most `most` long) holds this one.
bool ListHolds(Window of, Atom property, long most, Atom atom) {
    Atom atoms[256];
    unsigned long got = 0;
    ReadProperty(of, property, XA_ATOM, 0, std::min(most, 256L), atoms, got);
    for (unsigned long i = 0; i < got; ++i)
        if (atoms[i] == atom)
            return true;
    return false;
}

// Whether the running window manager names the atom among what it supports.
bool Supported(Atom atom) {
    return WindowManagerWindow() != 0 && ListHolds(root, netSupported, 256, atom);
}

bool Viewable() {
    XWindowAttributes attributes{};
    IgnoringErrors quiet;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Whether the window's state, as the window manager keeps it, says full screen.
bool StateFullScreen() {
    return ListHolds(window, netWmState, 32, netWmStateFullscreen);
}

// Whether the window covers the screen as it is now, from its top-left corner.
bool CoversScreen() {
    XWindowAttributes own{};
    XWindowAttributes screen{};
    int x = 0;
    int y = 0;
    Window child = 0;
    IgnoringErrors quiet;
    return XGetWindowAttributes(display, window, &own) != 0 &&
           XGetWindowAttributes(display, root, &screen) != 0 &&
           XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) != 0 && x == 0 &&
           y == 0 && own.width == screen.width && own.height == screen.height;
}

// A request about the window to the window manager, as the desktop conventions send one: a
// client message to the root window.
void SendToWindowManager(Atom type, long l0, long l1, long l2, long l3) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// action 0: _NET_WM_STATE_REMOVE, 1: _ADD; the last 1 says the request is an application's.
void SendState(long action) {
    SendToWindowManager(netWmState, action, static_cast<long>(netWmStateFullscreen), 0, 1);
}

// The desktop's way for an application to ask for the focus: the window manager decides, and
// refuses it for a time older than its last change of the focus. (1: from an application; 0:
// none of the program's windows is active.)
void RequestActivation(Time time) {
    SendToWindowManager(netActiveWindow, 1, static_cast<long>(time), 0, 0);
    XFlush(display);
}

// An empty change of a property of the window's own: the server tells its time in the event.
void AskForTime() {
    XChangeProperty(display, window, timeProperty, XA_CARDINAL, 32, PropModeAppend, nullptr, 0);
    XFlush(display);
}

// Whether an activation waits for the server's time.
bool activationWanted = false;

// Whether the window manager names the window as the active one, or has no such name: with the
// focus taken past it, a window manager would give it back to its own idea of the active window
// at its next change.
bool activeConfirmed = false;

// Gets the focus during the start-up: asks the window manager, or takes it when nobody has it.
// The first request has the time of the map; a window manager that started after it (and gave
// the focus to a window of its own since) needs a later one: the time of the request.
void SeekFocus() {
    if ((focused && activeConfirmed) || !Viewable())
        return;
    if (Supported(netActiveWindow)) {
        if (mapTime != 0 && !activationWanted) {
            RequestActivation(mapTime);
            activationWanted = true; // the next with a time of its own
        } else {
            AskForTime();
        }
    } else {
        activeConfirmed = true;
    }
    TakeFocusIfNobodyHasIt();
}

} // namespace

void ToleratePassedWakeUps() {
    static bool installed = false;
    if (installed)
        return;
    defaultErrorHandler = XSetErrorHandler(ToleratedError);
    installed = true;
}

bool Attach(SDL_Window* sdlWindow) {
    Detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    XWindowAttributes attributes{};
    XWindowAttributes rootAttributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        XGetWindowAttributes(display, attributes.root, &rootAttributes) == 0) {
        Detach();
        return false;
    }
    ownWindow = window;
    windowGone = false;
    root = attributes.root;
    netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    netWmStateFullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    netSupportingWmCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    netSupported = XInternAtom(display, "_NET_SUPPORTED", False);
    netActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    netWorkarea = XInternAtom(display, "_NET_WORKAREA", False);
    netCurrentDesktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    motifWmHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    timeProperty = XInternAtom(display, "_ODHAD_TIME", False);
    mapWanted = false;
    stateSeen = false;
    everMapped = attributes.map_state != IsUnmapped;
    focused = false;
    fullScreenWanted = false;
    mapTime = 0;
    activationWanted = false;
    activeConfirmed = false;
    screenChanged = false;
    refitEnd = 0;
    refitsLeft = 0;
    // A key held down then sends presses alone, and every release is a real one.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    countsF11 = detectable != False;
    f11Down = false;
    f11Presses = 0;
    // SDL looks at the root's properties; its size changes too are wanted here. Added to what
    // the connection already selects there.
    XSelectInput(display, root,
                 rootAttributes.your_event_mask | PropertyChangeMask | StructureNotifyMask);
    XFlush(display);
    return true;
}

void Detach() {
    display = nullptr;
    window = 0;
}

bool Attached() {
    return display != nullptr;
}

bool WindowGone() {
    return windowGone;
}

bool WindowManagerRunning() {
    return Attached() && WindowManagerWindow() != 0;
}

void Map() {
    if (!Attached())
        return;
    mapWanted = true;
    startUpEnd = SDL_GetTicks64() + kStartUpMs;
    stateSeen = false;
    nextRetry = SDL_GetTicks64() + kRetryMs;
    // The time of the map, for the request for the focus.
    AskForTime();
    XMapRaised(display, window);
    XFlush(display);
}

namespace {

// Whether the start-up is still to be helped along: the window not yet mapped, or without the
// focus.
bool StartUpPending() {
    if (!mapWanted || SDL_GetTicks64() >= startUpEnd)
        return false;
    return !everMapped || !focused || !activeConfirmed;
}

bool RefitPending() {
    return everMapped && nextRefit != 0 && refitsLeft > 0 && SDL_GetTicks64() < refitEnd;
}

// The window manager moved the window or changed its state: a look is due in a moment.
void LookAgainSoon() {
    if (SDL_GetTicks64() < refitEnd)
        nextRefit = SDL_GetTicks64() + kRefitDelayMs;
}

} // namespace

void CheckModeSoon() {
    refitEnd = SDL_GetTicks64() + kRefitMs;
    nextRefit = SDL_GetTicks64() + kRefitDelayMs;
    refitsLeft = kRefits;
}

int RetryDelay() {
    if (!Attached())
        return -1;
    Uint64 due = 0;
    if (StartUpPending())
        due = nextRetry;
    if (RefitPending() && (due == 0 || nextRefit < due))
        due = nextRefit;
    if (due == 0)
        return -1;
    const Uint64 now = SDL_GetTicks64();
    return now >= due ? 0 : static_cast<int>(due - now);
}

void RetryMap() {
    if (!Attached())
        return;
    const Uint64 now = SDL_GetTicks64();
    if (StartUpPending() && now >= nextRetry) {
        nextRetry = now + kRetryMs;
        if (!everMapped) {
            XMapRaised(display, window);
            XFlush(display);
        } else {
            // A window manager that starts beside the program may leave the focus on a window
            // of its own without any event that tells so.
            SeekFocus();
        }
    }
    if (RefitPending() && now >= nextRefit) {
        nextRefit = 0;
        const bool byState = fullScreenWanted && Supported(netWmStateFullscreen);
        const bool inState = byState && StateFullScreen();
        stateSeen = stateSeen || inState;
        // Mapped without the state it asked for. (A state taken away later is the window
        // manager's decision, or its user's, and stays.)
        const bool missing = byState && !inState && !stateSeen && now < startUpEnd;
        if ((inState || missing) && !CoversScreen()) {
            --refitsLeft;
            if (inState) {
                // Full screen by the window manager's own state, yet not on the whole screen.
                // Asked for anew (off, then on), the window manager fits the window to the
                // screen as it is now; asked only to add a state the window already has, it
                // would do nothing. Without a frame: a window manager may keep it around a
                // full-screen window after a change of resolution (the window gets it back when
                // it leaves the full screen).
                SetDecorated(false);
                SendState(0);
            }
            SendState(1);
            XFlush(display);
        }
    }
}

void SetFullScreenProperty(bool on) {
    if (!Attached())
        return;
    fullScreenWanted = on;
    if (on)
        XChangeProperty(display, window, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&netWmStateFullscreen), 1);
    else
        XDeleteProperty(display, window, netWmState);
    XFlush(display);
}

void RequestFullScreen(bool on) {
    if (!Attached())
        return;
    fullScreenWanted = on;
    SendState(on ? 1 : 0);
    CheckModeSoon();
    XFlush(display);
}

void SetDecorated(bool on) {
    if (!Attached())
        return;
    // flags: decorations given; decorations: all or none.
    long hints[5] = {1L << 1, 0, on ? 1L : 0L, 0, 0};
    XChangeProperty(display, window, motifWmHints, motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(display);
}

bool ScreenSize(int& width, int& height) {
    if (!Attached())
        return false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, root, &attributes) == 0)
        return false;
    width = attributes.width;
    height = attributes.height;
    return width > 0 && height > 0;
}

bool UsableArea(SDL_Rect& area) {
    int width = 0;
    int height = 0;
    if (!ScreenSize(width, height))
        return false;
    area = {0, 0, width, height};
    if (WindowManagerWindow() == 0)
        return true;
    // One area for each desktop: the one shown now.
    long desktop = 0;
    unsigned long got = 0;
    if (!ReadProperty(root, netCurrentDesktop, XA_CARDINAL, 0, 1, &desktop, got) || got != 1 ||
        desktop < 0)
        desktop = 0;
    long v[4] = {};
    if (ReadProperty(root, netWorkarea, XA_CARDINAL, desktop * 4, 4, v, got) && got == 4) {
        SDL_Rect work{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                      static_cast<int>(v[3])};
        SDL_Rect inside{};
        // A work area left over from before a change of resolution may lie off the screen.
        if (SDL_IntersectRect(&work, &area, &inside) == SDL_TRUE)
            area = inside;
    }
    return true;
}

int TakeF11Presses() {
    const int presses = f11Presses;
    f11Presses = 0;
    return presses;
}

bool CountsF11() {
    return Attached() && countsF11;
}

bool TakeScreenChange() {
    const bool changed = screenChanged;
    screenChanged = false;
    return changed;
}

void TakeFocusIfNobodyHasIt() {
    if (!Attached() || !Viewable())
        return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot is 1: keys then go to whatever is under the pointer.
    if (focus == window ||
        !(focus == None || focus == PointerRoot || focus == root || focus == WindowManagerWindow()))
        return;
    IgnoringErrors quiet;
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
}

namespace {

// F11 by the key's symbol now: a change of the keyboard's mapping may put it on another key.
bool IsF11(const XKeyEvent& key) {
    XKeyEvent copy = key;
    return XLookupKeysym(&copy, 0) == XK_F11;
}

// The modifiers of a key event's state, as the layouts that X ships them: Alt is Mod1, the logo
// key Mod4, AltGr (ISO_Level3_Shift) Mod5.
keymap::Modifiers HeldModifiers(unsigned state) {
    keymap::Modifiers modifiers;
    modifiers.ctrl = (state & ControlMask) != 0;
    modifiers.alt = (state & Mod1Mask) != 0;
    modifiers.system = (state & Mod4Mask) != 0;
    modifiers.altGr = (state & Mod5Mask) != 0;
    return modifiers;
}

} // namespace

bool HandleEvent(const SDL_SysWMmsg& message) {
    if (!Attached() || message.subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& event = message.msg.x11.event;
    switch (event.type) {
    case PropertyNotify:
        if (event.xproperty.window == window && event.xproperty.atom == timeProperty) {
            if (mapTime == 0)
                mapTime = event.xproperty.time;
            else if (activationWanted && !(focused && activeConfirmed))
                RequestActivation(event.xproperty.time);
        }
        if (event.xproperty.window == window && event.xproperty.atom == netWmState)
            LookAgainSoon();
        if (event.xproperty.window == root && event.xproperty.atom == netActiveWindow)
            activeConfirmed = WindowProperty(root, netActiveWindow) == window;
        // A window manager that was itself starting may have dropped the map request; its start
        // shows as a burst of changes on the root, after which it takes requests again.
        if (event.xproperty.window == root && mapWanted && !everMapped) {
            XMapRaised(display, window);
            XFlush(display);
        }
        break;
    case FocusIn:
        if (event.xfocus.window == window)
            focused = true;
        break;
    case KeyPress:
        if (countsF11 && IsF11(event.xkey)) {
            if (keymap::SwitchesFullScreen(keymap::Key::F11, HeldModifiers(event.xkey.state),
                                           f11Down))
                ++f11Presses;
            f11Down = true;
        }
        break;
    case KeyRelease:
        if (countsF11 && IsF11(event.xkey))
            f11Down = false;
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == window)
            LookAgainSoon();
        if (event.xconfigure.window == root) {
            screenChanged = true;
            CheckModeSoon();
        }
        break;
    case MapNotify:
        if (event.xmap.window == window) {
            everMapped = true;
            CheckModeSoon();
            SeekFocus();
        }
        break;
    case FocusOut:
        // A window manager that starts after the program takes the window over and gives the
        // focus to nobody; a switch to another program gives it to that program's window.
        if (event.xfocus.window == window && event.xfocus.mode != NotifyGrab &&
            event.xfocus.mode != NotifyUngrab) {
            focused = false;
            TakeFocusIfNobodyHasIt();
        }
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window) {
            windowGone = true;
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

#else

void ToleratePassedWakeUps() {}
bool Attach(SDL_Window*) {
    return false;
}
void Detach() {}
bool Attached() {
    return false;
}
bool WindowGone() {
    return false;
}
bool WindowManagerRunning() {
    return false;
}
void Map() {}
int RetryDelay() {
    return -1;
}
void RetryMap() {}
void CheckModeSoon() {}
void SetFullScreenProperty(bool) {}
void RequestFullScreen(bool) {}
void SetDecorated(bool) {}
bool ScreenSize(int&, int&) {
    return false;
}
bool UsableArea(SDL_Rect&) {
    return false;
}
bool TakeScreenChange() {
    return false;
}
int TakeF11Presses() {
    return 0;
}
bool CountsF11() {
    return false;
}
void TakeFocusIfNobodyHasIt() {}
bool HandleEvent(const SDL_SysWMmsg&) {
    return false;
}

#endif

} // namespace x11
