#include "platform/sdl/x11_desktop.h"

#include <SDL_syswm.h>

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

// The X library is already loaded by SDL's X11 driver; it is looked up at run time rather than
// linked, as SDL does, so the program needs nothing that SDL itself does not.
struct Xlib {
    void* library = nullptr;
    decltype(&::XInternAtom) InternAtom = nullptr;
    decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
    decltype(&::XChangeProperty) ChangeProperty = nullptr;
    decltype(&::XDeleteProperty) DeleteProperty = nullptr;
    decltype(&::XFree) Free = nullptr;
    decltype(&::XMapRaised) MapRaised = nullptr;
    decltype(&::XFlush) Flush = nullptr;
    decltype(&::XSync) Sync = nullptr;
    decltype(&::XGetInputFocus) GetInputFocus = nullptr;
    decltype(&::XSetInputFocus) SetInputFocus = nullptr;
    decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&::XSendEvent) SendEvent = nullptr;
    decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&::XSelectInput) SelectInput = nullptr;
    decltype(&::XKeysymToKeycode) KeysymToKeycode = nullptr;
    decltype(&::XkbSetDetectableAutoRepeat) SetDetectableAutoRepeat = nullptr;
} X;

template <class F> bool Load(F& function, const char* name) {
    function = reinterpret_cast<F>(SDL_LoadFunction(X.library, name));
    return function != nullptr;
}

Display* display = nullptr;
Window window = 0;
Window root = 0;
bool screenChanged = false;
KeyCode f11 = 0;
bool f11Down = false;
int f11Presses = 0;
bool mapWanted = false;
bool everMapped = false;
bool focused = false;
Uint64 lastMapRequest = 0;
int mapRequests = 0;
// A running window manager maps a window within milliseconds.
constexpr Uint64 kMapRetryMs = 100;
constexpr int kMapRequests = 50;

Atom netWmState = 0;
Atom netWmStateFullscreen = 0;
Atom netSupportingWmCheck = 0;
Atom netWorkarea = 0;
Atom motifWmHints = 0;

// Errors of requests about a window that went away or is not viewable yet are expected here;
// the X library's default would end the program.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

class IgnoringErrors {
  public:
    IgnoringErrors() {
        X.Sync(display, False);
        previous_ = X.SetErrorHandler(IgnoreError);
    }
    ~IgnoringErrors() {
        X.Sync(display, False);
        X.SetErrorHandler(previous_);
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
    return defaultErrorHandler != nullptr ? defaultErrorHandler(display, error) : 0;
}

// The window a property of `of` names, or 0.
Window WindowProperty(Window of, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window value = 0;
    if (X.GetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                            &after, &data) == Success &&
        data != nullptr) {
        if (type == XA_WINDOW && format == 32 && count == 1)
            value = *reinterpret_cast<Window*>(data);
        X.Free(data);
    }
    return value;
}

// The window manager's own check window, which it names on the root and on itself.
Window WindowManagerWindow() {
    Window check = WindowProperty(root, netSupportingWmCheck);
    if (check == 0)
        return 0;
    IgnoringErrors quiet;
    return WindowProperty(check, netSupportingWmCheck) == check ? check : 0;
}

bool Viewable() {
    XWindowAttributes attributes{};
    IgnoringErrors quiet;
    return X.GetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

} // namespace

void ToleratePassedWakeUps() {
    static bool installed = false;
    if (installed)
        return;
    // Kept loaded for the life of the program: the handlers live in it.
    void* library = SDL_LoadObject("libX11.so.6");
    auto setErrorHandler = library != nullptr ? reinterpret_cast<decltype(&::XSetErrorHandler)>(
                                                    SDL_LoadFunction(library, "XSetErrorHandler"))
                                              : nullptr;
    if (setErrorHandler == nullptr)
        return;
    defaultErrorHandler = setErrorHandler(ToleratedError);
    installed = true;
}

bool Attach(SDL_Window* sdlWindow) {
    Detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    X.library = SDL_LoadObject("libX11.so.6");
    if (X.library == nullptr)
        return false;
    bool ok = Load(X.InternAtom, "XInternAtom") &&
              Load(X.GetWindowProperty, "XGetWindowProperty") &&
              Load(X.ChangeProperty, "XChangeProperty") &&
              Load(X.DeleteProperty, "XDeleteProperty") && Load(X.Free, "XFree") &&
              Load(X.MapRaised, "XMapRaised") && Load(X.Flush, "XFlush") && Load(X.Sync, "XSync") &&
              Load(X.GetInputFocus, "XGetInputFocus") && Load(X.SetInputFocus, "XSetInputFocus") &&
              Load(X.GetWindowAttributes, "XGetWindowAttributes") &&
              Load(X.SendEvent, "XSendEvent") && Load(X.SetErrorHandler, "XSetErrorHandler") &&
              Load(X.SelectInput, "XSelectInput") && Load(X.KeysymToKeycode, "XKeysymToKeycode") &&
              Load(X.SetDetectableAutoRepeat, "XkbSetDetectableAutoRepeat");
    if (!ok) {
        Detach();
        return false;
    }
    display = info.info.x11.display;
    window = info.info.x11.window;
    XWindowAttributes attributes{};
    X.GetWindowAttributes(display, window, &attributes);
    root = attributes.root;
    netWmState = X.InternAtom(display, "_NET_WM_STATE", False);
    netWmStateFullscreen = X.InternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    netSupportingWmCheck = X.InternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    netWorkarea = X.InternAtom(display, "_NET_WORKAREA", False);
    motifWmHints = X.InternAtom(display, "_MOTIF_WM_HINTS", False);
    mapWanted = false;
    everMapped = attributes.map_state != IsUnmapped;
    focused = false;
    screenChanged = false;
    // A key held down then sends presses alone, and every release is a real one.
    Bool detectable = False;
    X.SetDetectableAutoRepeat(display, True, &detectable);
    f11 = detectable ? X.KeysymToKeycode(display, XK_F11) : 0;
    f11Down = false;
    f11Presses = 0;
    // SDL looks at the root's properties; its size changes too are wanted here.
    X.SelectInput(display, root, PropertyChangeMask | StructureNotifyMask);
    X.Flush(display);
    return true;
}

void Detach() {
    if (X.library != nullptr)
        SDL_UnloadObject(X.library);
    X = Xlib{};
    display = nullptr;
    window = 0;
}

bool Attached() {
    return display != nullptr;
}

bool WindowManagerRunning() {
    return Attached() && WindowManagerWindow() != 0;
}

void Map() {
    if (!Attached())
        return;
    mapWanted = true;
    mapRequests = 1;
    lastMapRequest = SDL_GetTicks64();
    X.MapRaised(display, window);
    X.Flush(display);
}

int RetryDelay() {
    if (!Attached() || !mapWanted || (everMapped && focused) || mapRequests >= kMapRequests)
        return -1;
    const Uint64 now = SDL_GetTicks64();
    return now >= lastMapRequest + kMapRetryMs
               ? 0
               : static_cast<int>(lastMapRequest + kMapRetryMs - now);
}

void RetryMap() {
    if (RetryDelay() != 0)
        return;
    ++mapRequests;
    lastMapRequest = SDL_GetTicks64();
    if (everMapped) {
        // A window manager that starts beside the program may leave the focus on its own window
        // without any event that tells so.
        TakeFocusIfNobodyHasIt();
        return;
    }
    X.MapRaised(display, window);
    X.Flush(display);
}

void SetFullScreenProperty(bool on) {
    if (!Attached())
        return;
    if (on)
        X.ChangeProperty(display, window, netWmState, XA_ATOM, 32, PropModeReplace,
                         reinterpret_cast<unsigned char*>(&netWmStateFullscreen), 1);
    else
        X.DeleteProperty(display, window, netWmState);
    X.Flush(display);
}

void RequestFullScreen(bool on) {
    if (!Attached())
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(netWmStateFullscreen);
    event.xclient.data.l[3] = 1; // from an application
    X.SendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    X.Flush(display);
}

void SetDecorated(bool on) {
    if (!Attached())
        return;
    // flags: decorations given; decorations: all or none.
    long hints[5] = {1L << 1, 0, on ? 1L : 0L, 0, 0};
    X.ChangeProperty(display, window, motifWmHints, motifWmHints, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*>(hints), 5);
    X.Flush(display);
}

bool ScreenSize(int& width, int& height) {
    if (!Attached())
        return false;
    XWindowAttributes attributes{};
    if (X.GetWindowAttributes(display, root, &attributes) == 0)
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
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (X.GetWindowProperty(display, root, netWorkarea, 0, 4, False, XA_CARDINAL, &type, &format,
                            &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 4) {
            const long* v = reinterpret_cast<const long*>(data);
            SDL_Rect work{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                          static_cast<int>(v[3])};
            SDL_Rect inside{};
            // A work area left over from before a change of resolution may lie off the screen.
            if (SDL_IntersectRect(&work, &area, &inside) == SDL_TRUE)
                area = inside;
        }
        X.Free(data);
    }
    return true;
}

int TakeF11Presses() {
    const int presses = f11Presses;
    f11Presses = 0;
    return presses;
}

bool CountsF11() {
    return Attached() && f11 != 0;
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
    X.GetInputFocus(display, &focus, &revert);
    // PointerRoot is 1: keys then go to whatever is under the pointer.
    if (focus == window ||
        !(focus == None || focus == PointerRoot || focus == root || focus == WindowManagerWindow()))
        return;
    IgnoringErrors quiet;
    X.SetInputFocus(display, window, RevertToParent, CurrentTime);
}

void HandleEvent(const SDL_SysWMmsg& message) {
    if (!Attached() || message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& event = message.msg.x11.event;
    switch (event.type) {
    case PropertyNotify:
        // A window manager that was itself starting may have dropped the map request; its start
        // shows as a burst of changes on the root, after which it takes requests again.
        if (event.xproperty.window == root && mapWanted && !everMapped) {
            X.MapRaised(display, window);
            X.Flush(display);
        }
        break;
    case FocusIn:
        if (event.xfocus.window == window)
            focused = true;
        break;
    case KeyPress:
        if (f11 != 0 && event.xkey.keycode == f11) {
            if (!f11Down && (event.xkey.state & (ControlMask | Mod1Mask | Mod4Mask)) == 0)
                ++f11Presses;
            f11Down = true;
        }
        break;
    case KeyRelease:
        if (f11 != 0 && event.xkey.keycode == f11)
            f11Down = false;
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == root)
            screenChanged = true;
        break;
    case MapNotify:
        if (event.xmap.window == window) {
            everMapped = true;
            TakeFocusIfNobodyHasIt();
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
    default:
        break;
    }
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
bool WindowManagerRunning() {
    return false;
}
void Map() {}
int RetryDelay() {
    return -1;
}
void RetryMap() {}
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
void HandleEvent(const SDL_SysWMmsg&) {}

#endif

} // namespace x11
