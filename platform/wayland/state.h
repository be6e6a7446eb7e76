// The Wayland window's state, in one place: the connection and the compositor's globals, the
// surface and what its configures said, the keyboard and the repeat of a held key, the buffers
// and the picture shown. Shared by the backend's files, each of which does one job with it
// (connection and events, surface and modes, keys, present).
#pragma once

#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/linux/xkb_keys.h"
#include "platform/scale.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_output;
struct wl_surface;
struct wl_buffer;
struct wl_callback;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct libdecor;
struct libdecor_frame;

namespace wayland {

struct Output {
    wl_output* output = nullptr;
    uint32_t name = 0; // the registry's
    int scale = 1;
    int width = 0; // the current mode, in device pixels
    int height = 0;
    int refresh = 0;      // mHz, 0: not said
    bool entered = false; // the surface is on it
};

// The surface and its modes: what the last configure asked for, and what was made of it.
struct Surface {
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    libdecor* decor = nullptr;
    libdecor_frame* frame = nullptr;
    // Of the configure that is being received (xdg_toplevel's part comes before xdg_surface's).
    int pendingWidth = 0;
    int pendingHeight = 0;
    int boundsWidth = 0; // the compositor's bounds for a window (0: none said)
    int boundsHeight = 0;
    // The size in surface coordinates that the last configure gave, or that was chosen for it.
    int width = 0;
    int height = 0;
    bool configured = false; // a first configure came: only then may a buffer be attached
    bool resized = false;    // a configure asked for a size that no buffer has had yet
    bool ackDue = false;     // a configure was acknowledged, and no commit followed yet
    // What F11 chose: the picture on the whole screen, or in a window.
    bool fullScreen = true;
    // An odd number of presses of F11 came with the events taken now.
    bool switchDue = false;
    int scale = 1; // the buffer scale: the largest of the outputs the surface is on
};

// A held key's repeat, from the compositor's rate and delay; the timer runs (and is waited on)
// only while a key that repeats is held. It is made once: making and closing one at every press
// cost a fifth of the program's CPU for a key. The repeats are counted by the compositor's times
// of the press and the release where both are known, so none is lost when the program was busy
// meanwhile.
struct Repeat {
    int rate = 25;      // a second; 0: no repeat
    int delay = 600;    // ms
    int timer = -1;     // timerfd
    bool armed = false; // a key that repeats is held
    uint32_t key = 0;
    uint32_t pressTime = 0; // the compositor's, ms
    int64_t pressedAt = 0;  // ours (CLOCK_MONOTONIC, ns), when the press was taken
    int64_t delivered = 0;  // repeats given so far
};

struct Keyboard {
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr; // only to hide it over the picture
    bool hasKeyboard = false;      // the seat says it has one
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    linuxwindow::ModifierMasks masks;
    bool focused = false;
    Repeat repeat;
    // Codes that the key buffer had no room for yet, in order.
    std::deque<uint8_t> queued;
};

struct Buffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false; // the compositor may read it
    bool fresh = true; // nothing painted in it yet
    // The picture's rows that changed since this buffer was painted last.
    bool stale[ScreenHeight] = {};
};

// The picture as the surface shows it, in buffers of the configured size times the scale.
struct Picture {
    uint8_t frame[ScreenWidth * ScreenHeight] = {}; // as the program last presented it
    // Rows of the frame not yet committed to the surface.
    bool due[ScreenHeight] = {};
    bool anyDue = false;
    bool wholeDue = true; // a new size or scale: every pixel, black around the picture too
    std::vector<Buffer> buffers;
    int width = 0; // of the buffers, in device pixels
    int height = 0;
    PictureScaler scaler;
    wl_callback* frameCallback = nullptr; // the compositor has not shown the last commit yet
    int64_t lastCommit = 0;               // when (NowNs), 0: never
    bool committed = false;               // a buffer is attached
};

struct State {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zxdg_decoration_manager_v1* decorationManager = nullptr;
    std::vector<Output> outputs;
    bool gone = false;
    Surface surface;
    Keyboard keys;
    Picture picture;
};

State& S();

// Nanoseconds on CLOCK_MONOTONIC.
int64_t NowNs();

// --- connection.cpp ---
// The output of that wl_output, nullptr for one not known.
Output* OutputOf(wl_output* output);
// The connection broke: the program's one line and exit 1.
[[noreturn]] void Lost();

// --- surface.cpp ---
void CreateSurface();
void DestroySurface();
void ToggleFullScreen();
// The buffer scale for the outputs the surface is on now.
void UpdateScale();
// A wl_output that went away.
void OutputGone(wl_output* output);

// --- keys.cpp ---
void StartKeys();
void EndKeys();
void SeatCapabilities(uint32_t capabilities);
// The repeat timer's descriptor while a key repeats, else -1.
int RepeatTimer();
void RepeatTimerFired();
// Hands queued codes to the key buffer as far as it has room.
void DeliverKeys();

// --- present.cpp ---
void PresentRows(const uint8_t* frame, const DrawnRows& drawn);
// Commits what is due, unless the compositor is still to show the last commit.
void CommitIfDue();
void EndPicture();

} // namespace wayland
