// The connection to the compositor and its events: the globals that the window needs, the wait
// for events (the connection, the signals and, only while a key repeats, its timer), and the end
// when the compositor goes away.
#include "platform/wayland/wayland.h"

#include "platform/linux/signals.h"
#include "platform/wayland/state.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <string_view>

namespace wayland {

namespace {

State state;

// libwayland's own messages (a missing XDG_RUNTIME_DIR, a protocol error) would go to stderr,
// the program's console: the program says what it has to say in its one line.
void Quiet(const char*, va_list) {}

void Ping(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {Ping};

void SeatCapabilitiesEvent(void*, wl_seat*, uint32_t capabilities) {
    SeatCapabilities(capabilities);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilitiesEvent, SeatName};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output* output, uint32_t flags, int32_t width, int32_t height,
                int32_t refresh) {
    Output* o = OutputOf(output);
    if (o != nullptr && (flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        o->width = width;
        o->height = height;
        o->refresh = refresh;
    }
}
void OutputDone(void*, wl_output*) {
    UpdateScale();
}
void OutputScale(void*, wl_output* output, int32_t factor) {
    if (Output* o = OutputOf(output))
        o->scale = std::max(factor, 1);
}
void OutputName(void*, wl_output*, const char*) {}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputName, OutputDescription};

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    const auto bind = [&](const wl_interface* what, uint32_t highest) {
        return wl_registry_bind(registry, name, what, std::min(version, highest));
    };
    const std::string_view named(interface);
    if (named == wl_compositor_interface.name && state.compositor == nullptr) {
        // Version 4 damages by buffer coordinates (and has the buffer scale of 3).
        if (version < 4)
            return;
        state.compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (named == wl_shm_interface.name && state.shm == nullptr) {
        state.shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (named == xdg_wm_base_interface.name && state.wmBase == nullptr) {
        state.wmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 4));
        xdg_wm_base_add_listener(state.wmBase, &kWmBaseListener, nullptr);
    } else if (named == zxdg_decoration_manager_v1_interface.name &&
               state.decorationManager == nullptr) {
        state.decorationManager = static_cast<zxdg_decoration_manager_v1*>(
            bind(&zxdg_decoration_manager_v1_interface, 1));
    } else if (named == wl_seat_interface.name && state.keys.seat == nullptr) {
        // The first seat: a school's machine has one keyboard.
        state.keys.seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(state.keys.seat, &kSeatListener, nullptr);
    } else if (named == wl_output_interface.name) {
        Output output;
        output.name = name;
        output.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(output.output, &kOutputListener, nullptr);
        state.outputs.push_back(output);
    }
}

void GlobalRemove(void*, wl_registry*, uint32_t name) {
    for (auto it = state.outputs.begin(); it != state.outputs.end(); ++it)
        if (it->name == name) {
            wl_output* output = it->output;
            state.outputs.erase(it);
            OutputGone(output);
            wl_output_destroy(output);
            return;
        }
}

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

void Disconnect() {
    EndPicture();
    DestroySurface();
    EndKeys();
    for (Output& o : state.outputs)
        wl_output_destroy(o.output);
    if (state.decorationManager != nullptr)
        zxdg_decoration_manager_v1_destroy(state.decorationManager);
    if (state.wmBase != nullptr)
        xdg_wm_base_destroy(state.wmBase);
    if (state.shm != nullptr)
        wl_shm_destroy(state.shm);
    if (state.compositor != nullptr)
        wl_compositor_destroy(state.compositor);
    if (state.registry != nullptr)
        wl_registry_destroy(state.registry);
    wl_display_disconnect(state.display);
    state = State{};
}

// Sends what is queued; a full socket is waited on, as the compositor reads it.
void Flush() {
    while (wl_display_flush(state.display) < 0) {
        if (errno != EAGAIN)
            Lost();
        pollfd out = {wl_display_get_fd(state.display), POLLOUT, 0};
        poll(&out, 1, -1);
    }
}

// Sleeps until the connection, a signal or the repeat timer has something, or the time is up
// (-1: no time), and then handles the events that came.
void Wait(int timeoutMs) {
    wl_display* display = state.display;
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            Lost();
    Flush();
    pollfd fds[3] = {{wl_display_get_fd(display), POLLIN, 0},
                     {linuxwindow::SignalFd(), POLLIN, 0},
                     {RepeatTimer(), POLLIN, 0}};
    const int64_t end = NowNs() + int64_t(std::max(timeoutMs, 0)) * 1000000;
    int ready = 0;
    for (;;) {
        const int left =
            timeoutMs < 0 ? -1 : static_cast<int>(std::max<int64_t>(end - NowNs(), 0) / 1000000);
        ready = poll(fds, 3, left);
        if (ready >= 0 || errno != EINTR)
            break;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display) < 0)
            Lost();
    } else {
        wl_display_cancel_read(display);
    }
    // The repeats that came before the events just read (a release among them) count first.
    if (ready > 0 && fds[2].fd >= 0 && (fds[2].revents & POLLIN) != 0)
        RepeatTimerFired();
    if (wl_display_dispatch_pending(display) < 0)
        Lost();
}

} // namespace

Output* OutputOf(wl_output* output) {
    for (Output& o : state.outputs)
        if (o.output == output)
            return &o;
    return nullptr;
}

State& S() {
    return state;
}

int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Lost() {
    state.gone = true;
    GraphicsLost();
}

Opened Open() {
    wl_log_set_handler_client(Quiet);
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return Opened::NoCompositor;
    state = State{};
    state.display = display;
    state.registry = wl_display_get_registry(display);
    wl_registry_add_listener(state.registry, &kRegistryListener, nullptr);
    // The globals, then what they tell of themselves (the seat's keyboard, the outputs), then
    // the keyboard's keymap.
    for (int i = 0; i < 3; ++i) {
        if (wl_display_roundtrip(display) < 0) {
            Disconnect();
            return Opened::Unusable;
        }
        if (i == 1) {
            if (state.compositor == nullptr || state.shm == nullptr || state.wmBase == nullptr ||
                !state.keys.hasKeyboard) {
                Disconnect();
                return Opened::Unusable;
            }
            StartKeys();
        }
    }
    CreateSurface();
    // Keys go to the program only once its window has a picture. Waited for in the event loop:
    // a close request or a signal end the program meanwhile.
    while (!state.picture.committed) {
        if (linuxwindow::SignalCame())
            BackendHalt(0);
        Wait(-1);
        CommitIfDue();
    }
    Flush();
    return Opened::Yes;
}

void Close() {
    if (state.display == nullptr)
        return;
    // Gone: the connection ends with the process; asking anything of it would fail.
    if (state.gone) {
        state.display = nullptr;
        return;
    }
    Disconnect();
}

bool Gone() {
    return state.gone;
}

void Present(const uint8_t* framebuffer, const DrawnRows& drawn) {
    if (state.display == nullptr)
        return;
    PresentRows(framebuffer, drawn);
    Flush();
}

void Pump(int timeoutMs) {
    if (state.display == nullptr)
        return;
    if (linuxwindow::SignalCame())
        BackendHalt(0);
    // Codes still queued are delivered first, as many as the key buffer has room for.
    DeliverKeys();
    Wait(timeoutMs);
    if (linuxwindow::SignalCame())
        BackendHalt(0);
    if (state.surface.switchDue) {
        state.surface.switchDue = false;
        ToggleFullScreen();
    }
    DeliverKeys();
    CommitIfDue();
    Flush();
}

} // namespace wayland
