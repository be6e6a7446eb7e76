// The least a Wayland client can do to show what odhad shows: a full-screen xdg_toplevel, and on
// every key press the picture rows that key changes (from odhad_key_rows), scaled into one of two
// wl_shm buffers that take turns (each brought up to date by the rows it lacks), only those rows
// damaged. The window's figures under Wayland are measured against it (bench_against_minimal
// --wayland). Buffer scale 1: the benchmark's outputs have scale 1.
//     minimal_wayland <key-rows file>
// Prints "first-present-ns <CLOCK_MONOTONIC>" on stderr once its first frame is committed.
#include "bench/key_rows.h"
#include "platform/palette.h"
#include "platform/scale.h"

#include "xdg-shell-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace {

// The globals stay null until Global binds them during the first roundtrip in main, which gives up
// if one of these four is missing.
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wmBase = nullptr;
wl_seat* seat = nullptr;
wl_surface* surface = nullptr;
// The size in pixels that the compositor gave, zero until ToplevelConfigure receives a real one.
int width = 0;
int height = 0;
bool configured = false;
bool resized = false;
PictureScaler scaler;
// The unscaled picture as colour numbers. ShowKey patches it with each key's rows, and Scale reads
// its pixels from here.
std::vector<uint8_t> frame;
key_rows::File rows;
// Index of the next key in the file to show, and so also the number of keys shown so far.
std::size_t next = 0;

// One shared-memory picture of the window. While busy it belongs to the compositor and must not be
// painted; the flag is set before a commit and cleared by Released.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uint8_t* pixels = nullptr;
    bool busy = false;
    std::size_t painted = 0; // the keys it shows
};
Buffer buffers[2];
int turn = 0;

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Released(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {Released};

void MakeBuffers() {
    // XRGB8888 takes four bytes a pixel: a width of 1920 gives a stride of 7680, and a height of
    // 1080 then 8,294,400 bytes.
    const int stride = width * 4;
    const std::size_t bytes = static_cast<std::size_t>(stride) * height;
    for (Buffer& b : buffers) {
        // A new memfd is empty, so it has to be given its size before the mapping is written.
        const int fd = memfd_create("minimal", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0)
            std::exit(1);
        b.pixels =
            static_cast<uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(bytes));
        b.buffer =
            wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive and the mapping outlasts its descriptor, so
        // both handles can go at once.
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
        // Both buffers start with the first frame, which is what painted = 0 means.
        ScaleAll(scaler, rows.first.data(), b.pixels, static_cast<std::size_t>(stride), width,
                 height, 0);
    }
}

// Takes only the row numbers from changed; the pixels come from frame, which must be up to date
// before the call. Neighbouring rows are scaled in one go: rows 10, 11, 12 and 20 make two calls,
// 10 to 12 and 20 alone.
void Scale(Buffer& b, const std::vector<key_rows::Row>& changed) {
    for (std::size_t i = 0; i < changed.size();) {
        std::size_t end = i;
        while (end + 1 < changed.size() && changed[end + 1].y == changed[end].y + 1)
            ++end;
        ScaleRows(scaler, frame.data(), changed[i].y, changed[end].y, b.pixels,
                  static_cast<std::size_t>(width) * 4);
        i = end + 1;
    }
}

// Shows the next key in the buffer whose turn it is, which usually lacks the key before as well.
// Key 0 goes to buffer 1; key 1 goes to buffer 0, still at painted = 0, so the rows of key 0 are
// scaled there first.
void ShowKey(wl_display* display) {
    Buffer& b = buffers[turn];
    // Dispatching lets Released run and clear the flag.
    while (b.busy)
        wl_display_dispatch(display);
    const std::vector<key_rows::Row>& changed = rows.keys[next];
    for (const key_rows::Row& row : changed)
        std::memcpy(&frame[static_cast<std::size_t>(row.y) * key_rows::kWidth], row.pixels.data(),
                    key_rows::kWidth);
    // The rows of the keys since this buffer was painted last, then this key's.
    for (std::size_t k = b.painted; k < next; ++k)
        Scale(b, rows.keys[k]);
    Scale(b, changed);
    b.painted = next + 1;
    ++next;
    wl_surface_attach(surface, b.buffer, 0, 0);
    const PictureScale& fit = scaler.fit;
    // Damage is relative to what the surface showed last, not to this buffer's older content, so
    // this key's rows are enough even when more were scaled.
    for (std::size_t i = 0; i < changed.size();) {
        std::size_t end = i;
        while (end + 1 < changed.size() && changed[end + 1].y == changed[end].y + 1)
            ++end;
        // The height runs to the top of the row after the run, so scaled rows of uneven height are
        // covered in full. For row 479 this asks for the top of row 480.
        const int top = PictureRowTop(changed[i].y, fit);
        wl_surface_damage_buffer(surface, fit.x, fit.y + top, fit.width,
                                 PictureRowTop(changed[end].y + 1, fit) - top);
        i = end + 1;
    }
    b.busy = true;
    wl_surface_commit(surface);
    wl_display_flush(display);
    turn = 1 - turn;
}

// A compositor may treat a client that leaves pings unanswered as hung.
void Ping(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {Ping};

// A size of zero leaves the choice to the client; it is ignored here and the earlier size stays.
void ToplevelConfigure(void*, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
    if (w > 0 && h > 0 && (w != width || h != height)) {
        width = w;
        height = h;
        resized = true;
    }
}
void ToplevelClose(void*, xdg_toplevel*) {
    std::exit(0);
}
// This event and the next came with later versions of xdg_wm_base than the 1 that Global binds;
// the functions fill the listener's slots.
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

void SurfaceConfigure(void*, xdg_surface* xdgSurface, uint32_t serial) {
    // xdg-shell wants the configure acknowledged before the first buffer is committed.
    xdg_surface_ack_configure(xdgSurface, serial);
    configured = true;
}
const xdg_surface_listener kXdgSurfaceListener = {SurfaceConfigure};

void Keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
    // The descriptor belongs to the client once it arrives and would leak if left open. The keymap
    // is not needed, since Key ignores which key it was.
    close(fd);
}
void Enter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
bool keyDue = false;
// Only notes the press. ShowKey dispatches events itself, so main calls it after the dispatch
// rather than from inside this listener.
void Key(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state) {
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED && next < rows.keys.size())
        keyDue = true;
}
void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    // A string_view makes == compare the characters, not the pointers.
    const std::string_view named(interface);
    // Version 4 is needed for wl_surface_damage_buffer, which ShowKey and main call.
    if (named == wl_compositor_interface.name)
        compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    else if (named == wl_shm_interface.name)
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (named == xdg_wm_base_interface.name)
        wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (named == wl_seat_interface.name && seat == nullptr)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !key_rows::Read(argv[1], rows)) {
        std::fprintf(stderr, "usage: %s <key-rows file>\n", argv[0]);
        return 2;
    }
    frame = rows.first;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return 1;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    // Waits until the registry's announcements have been handled; before that the pointers tested
    // below would still be null.
    wl_display_roundtrip(display);
    if (compositor == nullptr || shm == nullptr || wmBase == nullptr || seat == nullptr)
        return 1;
    xdg_wm_base_add_listener(wmBase, &kWmBaseListener, nullptr);
    wl_keyboard* keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard, &kKeyboardListener, nullptr);
    surface = wl_compositor_create_surface(compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
    xdg_surface_add_listener(xdgSurface, &kXdgSurfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel, "Minimal");
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    // This commit carries no buffer on purpose: it asks the compositor for the first configure,
    // and only after that may a buffer be attached.
    wl_surface_commit(surface);
    // Both conditions count, because a configure may come without a size and the buffers cannot be
    // made without one.
    while (!configured || width == 0)
        wl_display_dispatch(display);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = kPalette[i];
    // Has to precede MakeBuffers, which already scales the first frame.
    PrepareScaler(scaler, FitPicture(width, height), colours);
    MakeBuffers();
    wl_surface_attach(surface, buffers[0].buffer, 0, 0);
    wl_surface_damage_buffer(surface, 0, 0, width, height);
    // Buffer 0 is now with the compositor, so the first key is painted into buffer 1.
    buffers[0].busy = true;
    turn = 1;
    wl_surface_commit(surface);
    // Returns once the compositor has processed the commit, so the time printed next includes
    // that.
    wl_display_roundtrip(display);
    std::fprintf(stderr, "first-present-ns %lld\n", Now());
    std::fflush(stderr);
    while (wl_display_dispatch(display) >= 0) {
        if (resized) {
            // The benchmark's output keeps its size; a client of this kind would start over.
            resized = false;
        }
        if (keyDue) {
            // Cleared before ShowKey, which may dispatch further presses while it waits for a
            // buffer; clearing it afterwards would lose them.
            keyDue = false;
            ShowKey(display);
        }
    }
    return 0;
}
