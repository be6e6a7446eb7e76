// A Wayland compositor that lacks what the window needs, for the tests of how the program ends
// then: it offers wl_compositor and xdg_wm_base, and wl_shm and a seat with a keyboard unless
// told otherwise, and does nothing else (a client that got this far would find no surface).
//     fake_compositor <socket name> [--no-shm] [--no-seat] [--no-keyboard]
// Prints "ready" once the socket (in XDG_RUNTIME_DIR) takes connections; runs until killed.
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdio>
#include <cstring>

namespace {

// Only the name and the version of the shell are needed: no client gets to use it.
const wl_interface kWmBase = {"xdg_wm_base", 1, 0, nullptr, 0, nullptr};

uint32_t capabilities = WL_SEAT_CAPABILITY_KEYBOARD;

void BindPlain(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource_create(client, static_cast<const wl_interface*>(data), static_cast<int>(version),
                       id);
}

void SeatPointer(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource_create(client, &wl_pointer_interface, 1, id);
}
void SeatKeyboard(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource_create(client, &wl_keyboard_interface, 1, id);
}
void SeatTouch(wl_client* client, wl_resource*, uint32_t id) {
    wl_resource_create(client, &wl_touch_interface, 1, id);
}
void SeatRelease(wl_client*, wl_resource* resource) {
    wl_resource_destroy(resource);
}
const struct wl_seat_interface kSeat = {SeatPointer, SeatKeyboard, SeatTouch, SeatRelease};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource* seat =
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, &kSeat, nullptr, nullptr);
    wl_seat_send_capabilities(seat, capabilities);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <socket> [--no-shm] [--no-seat] [--no-keyboard]\n",
                     argv[0]);
        return 2;
    }
    bool shm = true;
    bool seat = true;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-shm") == 0)
            shm = false;
        else if (std::strcmp(argv[i], "--no-seat") == 0)
            seat = false;
        else if (std::strcmp(argv[i], "--no-keyboard") == 0)
            capabilities = 0;
    }
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "cannot make the socket %s\n", argv[1]);
        return 1;
    }
    wl_global_create(display, &wl_compositor_interface, 4,
                     const_cast<wl_interface*>(&wl_compositor_interface), BindPlain);
    wl_global_create(display, &kWmBase, 1, const_cast<wl_interface*>(&kWmBase), BindPlain);
    if (shm)
        wl_display_init_shm(display);
    if (seat)
        wl_global_create(display, &wl_seat_interface, 5, nullptr, BindSeat);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
