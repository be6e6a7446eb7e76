// What the window backend needs of an X11 desktop beyond SDL: mapping the window without waiting
// for a window manager that may never answer, the full-screen state a window manager reads when
// it takes over a window, the screen as it is now, and the keyboard focus at the start.
#pragma once

#include <SDL.h>

namespace x11 {

// SDL wakes its own event wait by sending the window a message on a second connection. A wake-up
// sent just before the window is destroyed can reach the server after the window is gone, and
// the error comes back when SDL closes that connection on the way out, where the X library's
// default handler would end the program with 1. Lets that one error pass, and those about the
// window once another client destroyed it (any other still goes to the default). Called before
// SDL starts, as SDL puts back at its end the handler it found.
void ToleratePassedWakeUps();

// True when the window is on X11 and the X library can be reached; every other function does
// nothing (and reports false) otherwise.
bool Attach(SDL_Window* window);
void Detach();
bool Attached();

// True once another client has destroyed the window: the program ends as on a close request.
bool WindowGone();

// A window manager that follows the common desktop conventions is running.
bool WindowManagerRunning();

// Maps the window and returns at once. A window manager that is itself starting may drop the
// request and never map the window, leave the keyboard focus on a window of its own, or map the
// window without the full screen it asked for, so until the window is mapped, has the focus and
// the full screen, the requests (to map it, to activate it as the desktop conventions say, for
// the full screen) are made again now and then, for a few seconds. After a change of the
// screen's size, a full-screen window that no longer covers the screen is asked for anew for a
// few seconds. RetryDelay tells how long to wait at most (-1: nothing is due), RetryMap makes
// the requests that are due.
void Map();
int RetryDelay();
void RetryMap();

// Looks, for a few seconds from now, whether a window in the full-screen state covers the
// screen, and asks for the full screen again if it does not.
void CheckModeSoon();

// Before the window is mapped, or while no window manager runs: the state a window manager takes
// over when it starts managing the window.
void SetFullScreenProperty(bool on);
// Asks the running window manager to make the window full screen or not (a request from an
// application, as the desktop conventions say).
void RequestFullScreen(bool on);
// With or without the window manager's frame and title bar.
void SetDecorated(bool on);

// The screen's size now (after a change of resolution too), and the part of it that windows may
// use (without panels), in screen pixels.
bool ScreenSize(int& width, int& height);
bool UsableArea(SDL_Rect& area);

// True once after the screen's size has changed.
bool TakeScreenChange();

// The presses of F11 (without Ctrl, Alt or the logo key) since the last call. Counted from the X
// events themselves: SDL takes a press that follows its release within 2 ms for the key's own
// repeat, and so would miss most of a fast series. A key held down counts once.
int TakeF11Presses();
// Whether F11 is counted so (else SDL's key events tell it).
bool CountsF11();

// Gives the window the keyboard focus if it is on the screen and nobody else has the focus.
void TakeFocusIfNobodyHasIt();

// Looks at one X event (from SDL_SYSWMEVENT). True when the event must wake the wait for keys
// (the window was destroyed).
bool HandleEvent(const SDL_SysWMmsg& message);

} // namespace x11
