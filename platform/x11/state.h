// The X11 window's state, in one place: the connection, the window, what the desktop has said
// of it, the keys held and the picture shown. Shared by the backend's files, each of which does
// one job with it (connection and events, window and modes, desktop requests, keys, present).
#pragma once

#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/linux/xkb_keys.h"
#include "platform/scale.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>

namespace x11 {

struct Atoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmState;
    Atom netWmState;
    Atom netWmStateFullscreen;
    Atom netSupportingWmCheck;
    Atom netSupported;
    Atom netActiveWindow;
    Atom netWorkarea;
    Atom netClientList;
    Atom netCurrentDesktop;
    Atom netFrameExtents;
    Atom netRequestFrameExtents;
    Atom netWmName;
    Atom netWmPid;
    Atom netWmUserTime;
    Atom utf8String;
    Atom motifWmHints;
    Atom timeProperty;  // an empty property of our own, changed to learn the server's time
    Atom netWmCmScreen; // _NET_WM_CM_Sn of the window's screen
};

// What the desktop (the window manager, if any) has said of the window and what it is asked.
struct Desktop {
    bool mapWanted = false;
    bool everMapped = false;
    // Taken on by a window manager (it set WM_STATE or put a frame around the window).
    bool managed = false;
    bool focused = false;
    // Has had the keyboard focus: from then on another client's taking it is the user's choice.
    bool hadFocus = false;
    bool fullScreenWanted = false;
    // The server's time of the map request; 0 until known.
    Time mapTime = 0;
    int64_t startUpEnd = 0;
    int64_t nextRetry = 0;
    bool stateSeen = false;
    int64_t refitEnd = 0;
    int64_t nextRefit = 0;
    int refitsLeft = 0;
    // When the window was last painted whole after the window manager had changed it, and when
    // it is to be painted whole again (0: not due).
    int64_t paintedWholeAt = 0;
    int64_t paintWholeDue = 0;
    bool activationWanted = false;
    bool activeConfirmed = false;
    // Until when a focus taken away is asked back (after a change of the screen's size).
    int64_t keepFocusUntil = 0;
    bool reclaimFocus = false;
    // What the window's hints last said of the window manager's frame.
    bool decorated = true;
    // The window manager's frame around the window, once it says (_NET_FRAME_EXTENTS).
    bool extentsKnown = false;
    long frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;
    // The window manager's check window when last looked at (0: none), to tell when it changes.
    Window manager = 0;
    // When to map the window anew if no window manager has taken it on by then (0: never).
    int64_t takeOnDue = 0;
    int takeOnTries = 0;
    // Not raised again before then.
    int64_t nextRaise = 0;
    // How often more the window out of the window manager's hands is put back over the
    // screen, or shown again, should the window manager letting it go move or hide it.
    int overrideRepairs = 0;
};

// The picture as the window shows it: an image of the picture's size on the screen (MIT-SHM
// where the server shares memory with us, else a plain one sent over the connection); the
// black around it is filled by the server.
struct Picture {
    uint8_t frame[ScreenWidth * ScreenHeight] = {}; // as the program last presented it
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool shared = false;
    bool putPending = false; // the server may still read the shared image
    int completionEvent = -1;
    PictureScaler scaler; // for the image, the picture at its top left
    PictureScale fit;     // where the picture is in the window
    uint32_t black = 0;
    // The window's contents may differ from the frame (a new size, an expose): paint it all.
    bool stale = true;
    GC gc = nullptr;
};

struct State {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    Atoms atoms{};
    int xkbEvent = -1;
    // The window's size as the server last told it.
    int width = 0;
    int height = 0;
    // Another client destroyed the window, or the connection broke.
    bool gone = false;
    // Requests whose errors pass are being made (IgnoreErrorsBegin), how deep.
    int ignoringErrors = 0;
    // The server refused to attach the shared image's segment (a server on another machine).
    bool attachFailed = false;
    // What F11 chose: the picture on the whole screen, or in a window.
    bool fullScreen = true;
    // A window placed before its frame's size was known, to be placed again once it is.
    bool placeAgain = false;
    // An odd number of presses of F11 came with the events taken now.
    bool switchDue = false;
    Time switchTime = 0; // of the last of those presses
    // Full screen out of the hands of a window manager that has no full-screen state.
    bool overridden = false;
    // The keys down now (by key code), so that a press of a key already down is its repeat.
    bool keyDown[256] = {};
    // The server sends a held key's repeats as presses alone (XKB's detectable auto-repeat).
    bool detectableRepeat = false;
    // The modifier masks of Alt, the logo key and AltGr in this server's mapping.
    linuxwindow::ModifierMasks masks;
    Desktop desktop;
    Picture picture;
};

State& S();

// Milliseconds on a steady clock.
int64_t NowMs();

// --- connection.cpp ---
// Requests whose errors are expected (about a window that may be gone) go between these.
void IgnoreErrorsBegin();
void IgnoreErrorsEnd();

// --- window.cpp ---
void CreateWindow();
void ApplyMode();
void ToggleFullScreen();
void PlaceAgainIfFramed();
// The screen's size now, and the part of it for windows (without panels).
void ScreenNow(int& width, int& height);
void UsableArea(int& x, int& y, int& width, int& height);

// --- desktop.cpp ---
// A window manager that follows the desktop conventions is running.
bool WindowManagerRunning();
// It supports this atom (in _NET_SUPPORTED).
bool Supported(Atom atom);
void Map();
int RetryDelay();
void RetryMap();
void CheckModeSoon();
// The program's picture, or rows of it, have gone to the window.
void NoteRowsSent();
void SetFullScreenProperty(bool on);
void RequestFullScreen(bool on);
void SetDecorated(bool on);
void TakeFocusIfNobodyHasIt();
void ReadFrameExtents();
// Looks at one event for the desktop's part of it.
void DesktopEvent(const XEvent& event);

// --- keys.cpp ---
void StartKeys();
void KeyEvent(const XEvent& event);
void KeyboardMappingChanged(const XEvent& event);

// --- present.cpp ---
void StartPicture();
void EndPicture();
// The drawn rows that changed, to the window.
void PresentRows(const uint8_t* frame, const DrawnRows& drawn);
// The whole window again, if anything made it stale.
void PaintIfStale();
void PictureEvent(const XEvent& event);

} // namespace x11
