// What the window asks of the desktop, as the desktop conventions (ICCCM, EWMH) have it: being
// mapped, full screen and the keyboard focus at the start, also beside a window manager that is
// itself starting (it may drop a request, leave the focus on a window of its own, or map the
// window without the full screen it asked for); a refit when a full-screen window does not cover
// the screen; the frame's size; the usable part of the screen.
#include "platform/x11/state.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace x11 {

namespace {

// A running window manager maps a window within milliseconds; one that is itself starting may
// take seconds on a busy machine.
constexpr int64_t kRetryMs = 100;
constexpr int64_t kStartUpMs = 10000;
// A window manager fits a full-screen window itself soon after a change, if at all.
constexpr int64_t kRefitDelayMs = 300;
constexpr int64_t kRefitMs = 5000;
constexpr int kRefits = 3;
// Raised again at most this often, should another window insist on being above it.
constexpr int64_t kRaiseMs = 500;
// A window manager moves the focus, if at all, as it follows a change of the screen.
constexpr int64_t kKeepFocusMs = 3000;
// A window manager takes on the windows it finds at its start within a moment, if at all.
constexpr int64_t kTakeOnMs = 2000;
constexpr int kTakeOnTries = 3;

Desktop& D() {
    return S().desktop;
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
    if (XGetWindowProperty(S().display, of, property, offset, count, False, type, &actualType,
                           &format, &got, &after, &data) != Success)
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

Window WindowProperty(Window of, Atom property) {
    Window value = 0;
    unsigned long got = 0;
    return ReadProperty(of, property, XA_WINDOW, 0, 1, &value, got) && got == 1 ? value : 0;
}

// The window manager's own check window, which it names on the root and on itself.
Window WindowManagerWindow() {
    const Window check = WindowProperty(S().root, S().atoms.netSupportingWmCheck);
    if (check == 0)
        return 0;
    IgnoreErrorsBegin();
    const Window confirmed = WindowProperty(check, S().atoms.netSupportingWmCheck);
    IgnoreErrorsEnd();
    return confirmed == check ? check : 0;
}

bool ListHolds(Window of, Atom property, long most, Atom atom) {
    Atom atoms[256];
    unsigned long got = 0;
    ReadProperty(of, property, XA_ATOM, 0, std::min(most, 256L), atoms, got);
    for (unsigned long i = 0; i < got; ++i)
        if (atoms[i] == atom)
            return true;
    return false;
}

bool Viewable() {
    XWindowAttributes attributes{};
    IgnoreErrorsBegin();
    const bool ok = XGetWindowAttributes(S().display, S().window, &attributes) != 0;
    IgnoreErrorsEnd();
    return ok && attributes.map_state == IsViewable;
}

bool StateFullScreen() {
    return ListHolds(S().window, S().atoms.netWmState, 32, S().atoms.netWmStateFullscreen);
}

// Whether the window covers the screen as it is now, from its top-left corner.
bool CoversScreen() {
    State& s = S();
    XWindowAttributes own{};
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    Window child = 0;
    ScreenNow(width, height);
    IgnoreErrorsBegin();
    const bool ok = XGetWindowAttributes(s.display, s.window, &own) != 0 &&
                    XTranslateCoordinates(s.display, s.window, s.root, 0, 0, &x, &y, &child) != 0;
    IgnoreErrorsEnd();
    return ok && x == 0 && y == 0 && own.width == width && own.height == height;
}

// A request about the window to the window manager: a client message to the root window.
void SendToWindowManager(Atom type, long l0, long l1, long l2, long l3) {
    State& s = S();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = s.window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    XSendEvent(s.display, s.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
}

// action 0: _NET_WM_STATE_REMOVE, 1: _ADD; the last 1 says the request is an application's.
void SendState(long action) {
    SendToWindowManager(S().atoms.netWmState, action,
                        static_cast<long>(S().atoms.netWmStateFullscreen), 0, 1);
}

// The desktop's way for an application to ask for the focus: the window manager decides, and
// refuses it for a time older than its last change of the focus.
void RequestActivation(Time time) {
    SendToWindowManager(S().atoms.netActiveWindow, 1, static_cast<long>(time), 0, 0);
    XFlush(S().display);
}

// An empty change of a property of the window's own: the server tells its time in the event.
void AskForTime() {
    XChangeProperty(S().display, S().window, S().atoms.timeProperty, XA_CARDINAL, 32,
                    PropModeAppend, nullptr, 0);
    XFlush(S().display);
}

// Gets the focus during the start-up: asks the window manager, or takes it when nobody has it.
// The first request has the time of the map; a window manager that started after it (and gave
// the focus to a window of its own since) needs a later one: the time of the request. Once the
// window has had the focus, another client that took it was chosen by the user.
void SeekFocus() {
    Desktop& d = D();
    if ((d.focused && d.activeConfirmed) || d.hadFocus || !Viewable())
        return;
    if (Supported(S().atoms.netActiveWindow)) {
        if (d.mapTime != 0 && !d.activationWanted) {
            RequestActivation(d.mapTime);
            d.activationWanted = true; // the next with a time of its own
        } else {
            AskForTime();
        }
    } else {
        d.activeConfirmed = true;
    }
    TakeFocusIfNobodyHasIt();
}

bool StartUpPending() {
    const Desktop& d = D();
    if (!d.mapWanted || NowMs() >= d.startUpEnd)
        return false;
    return !d.everMapped || (!d.hadFocus && (!d.focused || !d.activeConfirmed));
}

bool RefitPending() {
    const Desktop& d = D();
    return d.everMapped && d.nextRefit != 0 && d.refitsLeft > 0 && NowMs() < d.refitEnd;
}

// The whole window painted again, as what was drawn before may not have reached the screen.
void PaintWholeAgain() {
    S().picture.stale = true;
    D().paintedWholeAt = NowMs();
}

// The window manager moved the window or changed its state: a look is due in a moment.
void LookAgainSoon() {
    if (NowMs() < D().refitEnd)
        D().nextRefit = NowMs() + kRefitDelayMs;
}

// Once the window has the focus with the window manager's word for it (or there is no such
// word), it has had the focus.
void NoteFocus() {
    Desktop& d = D();
    if (d.focused && d.activeConfirmed)
        d.hadFocus = true;
}

// Out of the window manager's hands in full screen: over the whole screen, whatever a window
// manager letting it go did to it (a few times at most).
void KeepCovering() {
    State& s = S();
    if (s.overridden && s.fullScreen && !CoversScreen() && s.desktop.overrideRepairs-- > 0)
        ApplyMode();
}

// Whether a window manager has the window now, by what it leaves on it: a frame of its own
// around it, WM_STATE, or the window in its list of clients.
bool TakenOnNow() {
    State& s = S();
    Window rootOf = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(s.display, s.window, &rootOf, &parent, &children, &count) != 0 &&
        children != nullptr)
        XFree(children);
    if (parent != 0 && parent != s.root)
        return true;
    long wmState[2] = {};
    unsigned long got = 0;
    if (ReadProperty(s.window, s.atoms.wmState, s.atoms.wmState, 0, 2, wmState, got) && got >= 1 &&
        wmState[0] != 0)
        return true;
    return ListHolds(s.root, s.atoms.netClientList, 4096, s.window);
}

// A window manager has taken the window on: from now on it places and frames it.
void TakenOn() {
    Desktop& d = D();
    if (d.managed)
        return;
    d.managed = true;
    d.takeOnDue = 0;
    // Whether it keeps the window full screen is looked at once it has settled: a window manager
    // that is itself starting may take windows on before it says what it supports.
    CheckModeSoon();
    if (!S().fullScreen)
        PlaceAgainIfFramed();
}

// The window manager came, went or was replaced: the window seeks the focus under the new one
// afresh, for a start-up's time, and makes sure that it is taken on.
void ManagerChanged() {
    State& s = S();
    Desktop& d = s.desktop;
    const Window now = WindowManagerWindow();
    if (now == d.manager)
        return;
    d.manager = now;
    d.hadFocus = false;
    d.activeConfirmed = false;
    d.activationWanted = false;
    d.startUpEnd = NowMs() + kStartUpMs;
    d.nextRetry = NowMs() + kRetryMs;
    if (now == 0) {
        // Nobody manages the window any more: the full screen of a bare X session.
        d.managed = false;
        d.takeOnDue = 0;
        ApplyMode();
        TakeFocusIfNobodyHasIt();
        return;
    }
    // A window manager that started after the window was mapped may leave it alone: it is
    // mapped anew then, which the window manager takes as a new window's request.
    if (!d.managed && d.everMapped) {
        d.takeOnDue = NowMs() + kTakeOnMs;
        d.takeOnTries = kTakeOnTries;
    }
}

} // namespace

bool WindowManagerRunning() {
    return WindowManagerWindow() != 0;
}

bool Supported(Atom atom) {
    return WindowManagerWindow() != 0 && ListHolds(S().root, S().atoms.netSupported, 256, atom);
}

void Map() {
    State& s = S();
    Desktop& d = s.desktop;
    d.mapWanted = true;
    d.manager = WindowManagerWindow();
    d.startUpEnd = NowMs() + kStartUpMs;
    d.nextRetry = NowMs() + kRetryMs;
    // The time of the map: the window says the user started it then, for the window manager's
    // decision on the focus, once and not again for every key.
    AskForTime();
    XEvent event;
    XIfEvent(
        s.display, &event,
        [](Display*, XEvent* e, XPointer) -> Bool {
            return e->type == PropertyNotify && e->xproperty.window == S().window &&
                   e->xproperty.atom == S().atoms.timeProperty;
        },
        nullptr);
    d.mapTime = event.xproperty.time;
    const long time = static_cast<long>(d.mapTime);
    XChangeProperty(s.display, s.window, s.atoms.netWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&time), 1);
    if (d.manager != 0)
        SendToWindowManager(s.atoms.netRequestFrameExtents, 0, 0, 0, 0);
    XMapRaised(s.display, s.window);
    XFlush(s.display);
}

void CheckModeSoon() {
    Desktop& d = D();
    d.refitEnd = NowMs() + kRefitMs;
    d.nextRefit = NowMs() + kRefitDelayMs;
    d.refitsLeft = kRefits;
}

void NoteRowsSent() {
    State& s = S();
    Desktop& d = s.desktop;
    const int64_t now = NowMs();
    // Rows drawn right behind the whole picture painted after a change of the window may not
    // reach the screen either: a compositing manager that is still busy with the window (mutter
    // on Xorg) can leave them out, and the old menu pointer stays beside the new. The whole
    // picture goes again a moment later, while the window manager may still be settling.
    // (Without a compositor the rows are on the screen.)
    if (d.paintWholeDue == 0 && d.paintedWholeAt != 0 && now - d.paintedWholeAt < kRefitDelayMs &&
        now < d.refitEnd && XGetSelectionOwner(s.display, s.atoms.netWmCmScreen) != None)
        d.paintWholeDue = now + kRefitDelayMs;
}

int RetryDelay() {
    const Desktop& d = D();
    int64_t due = 0;
    if (StartUpPending())
        due = d.nextRetry;
    if (d.paintWholeDue != 0 && (due == 0 || d.paintWholeDue < due))
        due = d.paintWholeDue;
    if (d.takeOnDue != 0 && (due == 0 || d.takeOnDue < due))
        due = d.takeOnDue;
    if (RefitPending() && (due == 0 || d.nextRefit < due))
        due = d.nextRefit;
    if (due == 0)
        return -1;
    const int64_t now = NowMs();
    return now >= due ? 0 : static_cast<int>(due - now);
}

void RetryMap() {
    State& s = S();
    Desktop& d = s.desktop;
    const int64_t now = NowMs();
    if (d.takeOnDue != 0 && now >= d.takeOnDue) {
        d.takeOnDue = --d.takeOnTries > 0 ? now + kTakeOnMs : 0;
        if (TakenOnNow())
            TakenOn();
        if (!d.managed) {
            // Withdrawn (as the conventions say: unmapped, and told to the root) and mapped
            // again.
            XUnmapWindow(s.display, s.window);
            XEvent unmap{};
            unmap.xunmap.type = UnmapNotify;
            unmap.xunmap.event = s.root;
            unmap.xunmap.window = s.window;
            unmap.xunmap.from_configure = False;
            XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                       &unmap);
            SetFullScreenProperty(s.fullScreen);
            XMapRaised(s.display, s.window);
            XFlush(s.display);
        }
    }
    if (StartUpPending() && now >= d.nextRetry) {
        d.nextRetry = now + kRetryMs;
        if (!d.everMapped) {
            XMapRaised(s.display, s.window);
            XFlush(s.display);
        } else {
            // A window manager that starts beside the program may leave the focus on a window
            // of its own without any event that tells so.
            SeekFocus();
        }
    }
    if (d.paintWholeDue != 0 && now >= d.paintWholeDue) {
        d.paintWholeDue = 0;
        PaintWholeAgain();
    }
    if (RefitPending() && now >= d.nextRefit) {
        d.nextRefit = 0;
        // Painted whole once the window manager has settled: a compositing one (mutter) may
        // take no notice of what was drawn while it was still changing the window.
        PaintWholeAgain();
        const bool byState = d.fullScreenWanted && Supported(s.atoms.netWmStateFullscreen);
        const bool inState = byState && StateFullScreen();
        d.stateSeen = d.stateSeen || inState;
        // Mapped without the state it asked for. (A state taken away later is the window
        // manager's decision, or its user's, and stays.)
        const bool missing = byState && !inState && !d.stateSeen && now < d.startUpEnd;
        // A window manager without a full-screen state leaves its frame or tile around the
        // window: full screen is then the window's own.
        if (s.fullScreen && d.managed && !s.overridden &&
            !Supported(s.atoms.netWmStateFullscreen) && !CoversScreen()) {
            ApplyMode();
        } else if ((inState || missing) && !CoversScreen()) {
            --d.refitsLeft;
            if (inState) {
                // Full screen by the window manager's own state, yet not on the whole screen.
                // Asked for anew (off, then on), the window manager fits the window to the
                // screen as it is now; asked only to add a state the window already has, it
                // would do nothing. Without a frame: a window manager may keep it around a
                // full-screen window after a change of resolution.
                SetDecorated(false);
                SendState(0);
            }
            SendState(1);
            XFlush(s.display);
        }
    }
}

void SetFullScreenProperty(bool on) {
    State& s = S();
    s.desktop.fullScreenWanted = on;
    if (on)
        XChangeProperty(s.display, s.window, s.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&s.atoms.netWmStateFullscreen), 1);
    else
        XDeleteProperty(s.display, s.window, s.atoms.netWmState);
}

void RequestFullScreen(bool on) {
    State& s = S();
    s.desktop.fullScreenWanted = on;
    SendState(on ? 1 : 0);
    CheckModeSoon();
    XFlush(s.display);
}

void SetDecorated(bool on) {
    State& s = S();
    // Told only when it changes: a window manager may rebuild the frame on a change of the hints.
    if (s.desktop.decorated == on)
        return;
    s.desktop.decorated = on;
    if (on) {
        // Back to what every window has, no hint at all: a window manager told "decorations:
        // all" may size the frame for them even in full screen (mutter shows the window shifted
        // by the frame's invisible borders then).
        XDeleteProperty(s.display, s.window, s.atoms.motifWmHints);
        return;
    }
    // flags: decorations given; decorations: none.
    long hints[5] = {1L << 1, 0, 0, 0, 0};
    XChangeProperty(s.display, s.window, s.atoms.motifWmHints, s.atoms.motifWmHints, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
}

void UsableArea(int& x, int& y, int& width, int& height) {
    State& s = S();
    int screenWidth = 0;
    int screenHeight = 0;
    ScreenNow(screenWidth, screenHeight);
    x = y = 0;
    width = screenWidth;
    height = screenHeight;
    if (!WindowManagerRunning())
        return;
    // One area for each desktop: the one shown now.
    long desktop = 0;
    unsigned long got = 0;
    if (!ReadProperty(s.root, s.atoms.netCurrentDesktop, XA_CARDINAL, 0, 1, &desktop, got) ||
        got != 1 || desktop < 0)
        desktop = 0;
    long v[4] = {};
    if (ReadProperty(s.root, s.atoms.netWorkarea, XA_CARDINAL, desktop * 4, 4, v, got) &&
        got == 4) {
        // A work area left over from before a change of resolution may lie off the screen.
        const long left = std::max(v[0], 0L);
        const long top = std::max(v[1], 0L);
        const long right = std::min(v[0] + v[2], static_cast<long>(screenWidth));
        const long bottom = std::min(v[1] + v[3], static_cast<long>(screenHeight));
        if (right > left && bottom > top) {
            x = static_cast<int>(left);
            y = static_cast<int>(top);
            width = static_cast<int>(right - left);
            height = static_cast<int>(bottom - top);
        }
    }
}

void ReadFrameExtents() {
    State& s = S();
    long v[4] = {};
    unsigned long got = 0;
    if (ReadProperty(s.window, s.atoms.netFrameExtents, XA_CARDINAL, 0, 4, v, got) && got == 4) {
        s.desktop.extentsKnown = true;
        s.desktop.frameLeft = v[0];
        s.desktop.frameRight = v[1];
        s.desktop.frameTop = v[2];
        s.desktop.frameBottom = v[3];
    }
}

void TakeFocusIfNobodyHasIt() {
    State& s = S();
    if (!Viewable())
        return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(s.display, &focus, &revert);
    // PointerRoot is 1: keys then go to whatever is under the pointer.
    if (focus == s.window || !(focus == None || focus == PointerRoot || focus == s.root ||
                               focus == WindowManagerWindow()))
        return;
    IgnoreErrorsBegin();
    XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);
    IgnoreErrorsEnd();
}

void DesktopEvent(const XEvent& event) {
    State& s = S();
    Desktop& d = s.desktop;
    switch (event.type) {
    case PropertyNotify:
        if (event.xproperty.window == s.window) {
            if (event.xproperty.atom == s.atoms.timeProperty &&
                ((d.activationWanted && !(d.focused && d.activeConfirmed) && !d.hadFocus) ||
                 (d.reclaimFocus && !d.focused))) {
                RequestActivation(event.xproperty.time);
                d.reclaimFocus = false;
            }
            if (event.xproperty.atom == s.atoms.netWmState)
                LookAgainSoon();
            if (event.xproperty.atom == s.atoms.netFrameExtents)
                PlaceAgainIfFramed();
            // Every window manager sets WM_STATE on the windows it takes on; a framing one also
            // puts them in a frame of its own (ReparentNotify).
            if (event.xproperty.atom == s.atoms.wmState && !s.overridden && TakenOnNow())
                TakenOn();
        }
        if (event.xproperty.window == s.root && event.xproperty.atom == s.atoms.netActiveWindow) {
            d.activeConfirmed = WindowProperty(s.root, s.atoms.netActiveWindow) == s.window;
            NoteFocus();
        }
        if (event.xproperty.window == s.root &&
            event.xproperty.atom == s.atoms.netSupportingWmCheck)
            ManagerChanged();
        if (event.xproperty.window == s.root && event.xproperty.atom == s.atoms.netClientList &&
            !d.managed && !s.overridden && ListHolds(s.root, s.atoms.netClientList, 4096, s.window))
            TakenOn();
        // A window manager that was itself starting may have dropped the map request; its start
        // shows as a burst of changes on the root, after which it takes requests again.
        if (event.xproperty.window == s.root && d.mapWanted && !d.everMapped) {
            XMapRaised(s.display, s.window);
            XFlush(s.display);
        }
        break;
    case FocusIn:
        if (event.xfocus.window == s.window) {
            d.focused = true;
            NoteFocus();
        }
        break;
    case FocusOut:
        // A window manager that starts after the program takes the window over and gives the
        // focus to nobody; a switch to another program gives it to that program's window.
        if (event.xfocus.window == s.window && event.xfocus.mode != NotifyGrab &&
            event.xfocus.mode != NotifyUngrab) {
            d.focused = false;
            TakeFocusIfNobodyHasIt();
            // A window manager following a change of the screen's size may give the focus to
            // another window of its own accord: nobody chose that, and the window asks for it
            // back.
            if (NowMs() < d.keepFocusUntil && Supported(s.atoms.netActiveWindow)) {
                d.reclaimFocus = true;
                AskForTime();
            }
        }
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == s.window) {
            LookAgainSoon();
            // Out of the window manager's hands nobody moves the window but the window manager
            // that is still letting it go, as it puts it back where its frame was.
            KeepCovering();
        }
        if (event.xconfigure.window == s.root) {
            CheckModeSoon();
            if (d.focused)
                d.keepFocusUntil = NowMs() + kKeepFocusMs;
            // Nobody else fits a window that nobody manages to the screen's new size.
            if (s.fullScreen && !d.managed)
                ApplyMode();
        }
        break;
    case ReparentNotify:
        if (event.xreparent.window != s.window)
            break;
        if (event.xreparent.parent != s.root) {
            if (!s.overridden)
                TakenOn();
        } else if (s.overridden) {
            KeepCovering();
        } else if (d.managed && WindowManagerWindow() != d.manager) {
            // The window manager let the window go: it ended, or another takes over. (One that
            // is still there has only taken its frame away, as metacity does in full screen.)
            d.managed = false;
            ManagerChanged();
        }
        break;
    case MapNotify:
        if (event.xmap.window == s.window) {
            d.everMapped = true;
            CheckModeSoon();
            if (s.overridden || (!d.managed && !WindowManagerRunning())) {
                // Nobody else gives the focus: the window just shown takes it, also from an older
                // copy of the program (the newest is the one the user wants now).
                IgnoreErrorsBegin();
                XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);
                IgnoreErrorsEnd();
            }
            SeekFocus();
        }
        break;
    case VisibilityNotify:
        // A full-screen window with the focus is the one the user works in: a panel or a
        // window that came up above it afterwards (a window manager that starts beside the
        // program puts its panel there) goes below it. Another window that has the focus may
        // cover it, as another copy of the program does.
        if (event.xvisibility.window == s.window &&
            event.xvisibility.state != VisibilityUnobscured && s.fullScreen && d.focused &&
            NowMs() >= d.nextRaise) {
            d.nextRaise = NowMs() + kRaiseMs;
            XRaiseWindow(s.display, s.window);
        }
        break;
    case UnmapNotify:
        if (event.xunmap.window != s.window)
            break;
        // Out of the window manager's hands, the window is shown again should the window manager
        // still withdraw it late.
        if (s.overridden && s.fullScreen && d.overrideRepairs-- > 0) {
            XMapRaised(s.display, s.window);
            XFlush(s.display);
        }
        break;
    default:
        break;
    }
}

} // namespace x11
