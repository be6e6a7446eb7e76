// The window and its two modes: full screen (the window manager's full-screen state where it
// offers one, else a frameless window of the screen's size) and a framed window of the largest
// whole-number size of the picture that fits the desktop's usable area.
#include "platform/linux/frame_room.h"
#include "platform/linux/window_names.h"
#include "platform/x11/state.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace x11 {

namespace {

using linuxwindow::kWindowClass;
using linuxwindow::kWindowTitle;

// Room for the window manager's frame and title bar until it tells their size.
using linuxwindow::kFrameSide;
using linuxwindow::kFrameTop;

void InternAtoms() {
    Atoms& a = S().atoms;
    // The selection that a compositing manager of the window's screen owns.
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(S().screen);
    struct {
        Atom* atom;
        const char* name;
    } names[] = {
        {&a.wmProtocols, "WM_PROTOCOLS"},
        {&a.wmDeleteWindow, "WM_DELETE_WINDOW"},
        {&a.wmState, "WM_STATE"},
        {&a.netWmState, "_NET_WM_STATE"},
        {&a.netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&a.netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {&a.netSupported, "_NET_SUPPORTED"},
        {&a.netActiveWindow, "_NET_ACTIVE_WINDOW"},
        {&a.netWorkarea, "_NET_WORKAREA"},
        {&a.netClientList, "_NET_CLIENT_LIST"},
        {&a.netCurrentDesktop, "_NET_CURRENT_DESKTOP"},
        {&a.netFrameExtents, "_NET_FRAME_EXTENTS"},
        {&a.netRequestFrameExtents, "_NET_REQUEST_FRAME_EXTENTS"},
        {&a.netWmName, "_NET_WM_NAME"},
        {&a.netWmPid, "_NET_WM_PID"},
        {&a.netWmUserTime, "_NET_WM_USER_TIME"},
        {&a.utf8String, "UTF8_STRING"},
        {&a.motifWmHints, "_MOTIF_WM_HINTS"},
        {&a.timeProperty, "_ODHAD_TIME"},
        {&a.netWmCmScreen, compositor.c_str()},
    };
    constexpr int count = sizeof names / sizeof names[0];
    char* list[count];
    Atom atoms[count];
    for (int i = 0; i < count; ++i)
        list[i] = const_cast<char*>(names[i].name);
    // One round trip for all of them.
    XInternAtoms(S().display, list, count, False, atoms);
    for (int i = 0; i < count; ++i)
        *names[i].atom = atoms[i];
}

// The mouse is not used: no pointer over the picture.
Cursor InvisibleCursor() {
    State& s = S();
    const char none = 0;
    Pixmap empty = XCreateBitmapFromData(s.display, s.window, &none, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(s.display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(s.display, empty);
    return cursor;
}

void SetProperties() {
    State& s = S();
    XClassHint classHint{const_cast<char*>(kWindowClass), const_cast<char*>(kWindowClass)};
    XSetClassHint(s.display, s.window, &classHint);
    XStoreName(s.display, s.window, kWindowTitle);
    XChangeProperty(s.display, s.window, s.atoms.netWmName, s.atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kWindowTitle),
                    static_cast<int>(std::strlen(kWindowTitle)));
    XSetWMProtocols(s.display, s.window, &s.atoms.wmDeleteWindow, 1);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(s.display, s.window, &hints);
    const long pid = getpid();
    XChangeProperty(s.display, s.window, s.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine{reinterpret_cast<unsigned char*>(host), XA_STRING, 8,
                              std::strlen(host)};
        XSetWMClientMachine(s.display, s.window, &machine);
    }
    XDefineCursor(s.display, s.window, InvisibleCursor());
}

// Where the window manager should place the window: exactly here, at this size.
void SetPlacementHints(int x, int y, int width, int height) {
    State& s = S();
    XSizeHints hints{};
    hints.flags = USPosition | USSize | PPosition | PSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(s.display, s.window, &hints);
}

void MoveResize(int x, int y, int width, int height) {
    State& s = S();
    SetPlacementHints(x, y, width, height);
    XMoveResizeWindow(s.display, s.window, x, y, static_cast<unsigned>(std::max(width, 1)),
                      static_cast<unsigned>(std::max(height, 1)));
}

// A window manager that keeps the conventions about full screen.
bool ManagedFullScreen() {
    return Supported(S().atoms.netWmStateFullscreen);
}

// Out of the window manager's hands (override-redirect) over the whole screen, or back in them:
// withdrawn, changed and mapped again (the window manager takes it on anew then).
// The window exactly over the screen, above everything, with no border (a window manager that
// had it may have given it one).
void CoverScreen() {
    State& s = S();
    int width = 0;
    int height = 0;
    ScreenNow(width, height);
    XSetWindowBorderWidth(s.display, s.window, 0);
    MoveResize(0, 0, width, height);
    XRaiseWindow(s.display, s.window);
}

void SetOverride(bool on) {
    State& s = S();
    if (s.overridden == on) {
        if (on)
            CoverScreen();
        return;
    }
    s.overridden = on;
    XUnmapWindow(s.display, s.window);
    // Withdrawn as the conventions say: the window manager learns of it from the root too.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.event = s.root;
    unmap.xunmap.window = s.window;
    XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &unmap);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = on ? True : False;
    XChangeWindowAttributes(s.display, s.window, CWOverrideRedirect, &attributes);
    if (on) {
        s.desktop.overrideRepairs = 6;
        CoverScreen();
        s.desktop.managed = false;
    }
    XMapRaised(s.display, s.window);
    XFlush(s.display);
}

} // namespace

void CreateWindow() {
    State& s = S();
    InternAtoms();
    int width = 0;
    int height = 0;
    ScreenNow(width, height);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(s.display, s.screen);
    attributes.border_pixel = BlackPixel(s.display, s.screen);
    attributes.bit_gravity = ForgetGravity;
    attributes.colormap = DefaultColormap(s.display, s.screen);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ExposureMask | StructureNotifyMask |
                            FocusChangeMask | PropertyChangeMask | VisibilityChangeMask;
    s.window = XCreateWindow(s.display, s.root, 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, s.depth, InputOutput, s.visual,
                             CWBackPixel | CWBorderPixel | CWBitGravity | CWColormap | CWEventMask,
                             &attributes);
    s.width = width;
    s.height = height;
    SetProperties();
    // The root's properties (the window manager's check window, the active window) and its size
    // changes.
    XWindowAttributes rootAttributes{};
    XGetWindowAttributes(s.display, s.root, &rootAttributes);
    XSelectInput(s.display, s.root,
                 rootAttributes.your_event_mask | PropertyChangeMask | StructureNotifyMask);
    s.fullScreen = true;
    // A running window manager maps the window full screen at once from its state. Without one,
    // a frameless window that covers the screen is mapped as it is.
    if (ManagedFullScreen()) {
        SetFullScreenProperty(true);
    } else {
        SetFullScreenProperty(true);
        SetDecorated(false);
        MoveResize(0, 0, width, height);
    }
}

void ScreenNow(int& width, int& height) {
    State& s = S();
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(s.display, s.root, &attributes) != 0 && attributes.width > 0 &&
        attributes.height > 0) {
        width = attributes.width;
        height = attributes.height;
        return;
    }
    width = DisplayWidth(s.display, s.screen);
    height = DisplayHeight(s.display, s.screen);
}

void ApplyMode() {
    State& s = S();
    const bool managed = s.desktop.managed || s.overridden;
    if (s.fullScreen && managed && ManagedFullScreen() && !s.overridden) {
        RequestFullScreen(true);
        return;
    }
    if (s.fullScreen) {
        SetFullScreenProperty(true);
        SetDecorated(false);
        if (managed) {
            // A window manager without a full-screen state (twm, a tiling one) would keep its
            // frame or its tile around the window: it covers the screen out of its hands.
            SetOverride(true);
            return;
        }
        // Nobody to ask: a window without a frame that covers the screen. Its state says full
        // screen, for a window manager that takes it on later.
        CoverScreen();
        return;
    }
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    s.placeAgain = false;
    if (managed) {
        // A window manager may have made the window full screen from its state.
        if (ManagedFullScreen() && !s.overridden)
            RequestFullScreen(false);
        else
            SetFullScreenProperty(false);
        ReadFrameExtents();
        if (s.desktop.extentsKnown && s.desktop.frameTop > 0 && !s.overridden) {
            left = static_cast<int>(s.desktop.frameLeft);
            right = static_cast<int>(s.desktop.frameRight);
            top = static_cast<int>(s.desktop.frameTop);
            bottom = static_cast<int>(s.desktop.frameBottom);
        } else {
            left = right = bottom = kFrameSide;
            top = kFrameTop;
            s.placeAgain = true;
        }
    } else {
        SetFullScreenProperty(false);
    }
    SetDecorated(managed);
    int x = 0;
    int y = 0;
    int areaWidth = 0;
    int areaHeight = 0;
    UsableArea(x, y, areaWidth, areaHeight);
    const int roomWidth = areaWidth - left - right;
    const int roomHeight = areaHeight - top - bottom;
    int width = 0;
    int height = 0;
    PictureWindowSize(roomWidth, roomHeight, width, height);
    // The position of the frame's outer corner, as the window manager takes a client's request.
    MoveResize(x + (roomWidth - width) / 2, y + (roomHeight - height) / 2, width, height);
    // Back in the window manager's hands, which frame and place it where it is asked to.
    SetOverride(false);
}

void ToggleFullScreen() {
    State& s = S();
    s.fullScreen = !s.fullScreen;
    ApplyMode();
    s.picture.stale = true;
}

void PlaceAgainIfFramed() {
    State& s = S();
    if (!s.placeAgain || s.fullScreen)
        return;
    ReadFrameExtents();
    if (s.desktop.extentsKnown && s.desktop.frameTop > 0)
        ApplyMode();
}

} // namespace x11
