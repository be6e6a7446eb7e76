// The surface and its two modes: full screen (xdg_toplevel's full-screen state) and a window of
// the largest whole-number size of the picture that fits the output, with the compositor's
// decorations where it offers them (xdg-decoration) and libdecor's where it does not. The size
// comes from the compositor's configure, the scale from the outputs the surface is on; no buffer
// is attached before the first configure.
#include "platform/linux/frame_room.h"
#include "platform/linux/window_names.h"
#include "platform/wayland/state.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <dirent.h>
#include <dlfcn.h>
#include <libdecor.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace wayland {

namespace {

using linuxwindow::kWindowClass;
using linuxwindow::kWindowTitle;

Surface& W() {
    return S().surface;
}

// The output the window is on (the first it entered), else the first there is.
const Output* CurrentOutput() {
    for (const Output& o : S().outputs)
        if (o.entered)
            return &o;
    return S().outputs.empty() ? nullptr : &S().outputs.front();
}

// The window's size in surface coordinates when the compositor leaves it to the client: the
// largest whole-number size of the picture in device pixels that fits the output with room for
// a frame (or within the compositor's bounds), never larger than the output.
void ChooseSize(int& width, int& height) {
    const Surface& w = W();
    const Output* output = CurrentOutput();
    const int scale = w.scale;
    int areaWidth = ScreenWidth * scale;
    int areaHeight = ScreenHeight * scale;
    if (w.boundsWidth > 0 && w.boundsHeight > 0) {
        areaWidth = w.boundsWidth * scale;
        areaHeight = w.boundsHeight * scale;
    } else if (output != nullptr && output->width > 0 && output->height > 0) {
        areaWidth = output->width - 2 * linuxwindow::kFrameSide * scale;
        areaHeight = output->height - (linuxwindow::kFrameTop + linuxwindow::kFrameSide) * scale;
    }
    if (w.fullScreen && output != nullptr && output->width > 0 && output->height > 0) {
        // Full screen asked for, and the compositor not yet saying: the output's size.
        width = output->width / scale;
        height = output->height / scale;
        return;
    }
    int deviceWidth = 0;
    int deviceHeight = 0;
    PictureWindowSize(areaWidth, areaHeight, deviceWidth, deviceHeight);
    // Rounded up to whole surface units: a pixel of black more on the right or at the bottom
    // keeps the whole-number scale that a pixel less would lose.
    width = (deviceWidth + scale - 1) / scale;
    height = (deviceHeight + scale - 1) / scale;
}

// A configure to apply: the size that it asks for, or the one chosen where it leaves it open.
void Configured(int width, int height) {
    Surface& w = W();
    if (width <= 0 || height <= 0)
        ChooseSize(width, height);
    if (!w.configured || width != w.width || height != w.height)
        w.resized = true;
    w.width = width;
    w.height = height;
    w.configured = true;
    w.ackDue = true;
}

// --- xdg-shell ------------------------------------------------------------------------------

void ToplevelConfigure(void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    Surface& w = W();
    w.pendingWidth = width;
    w.pendingHeight = height;
}

void ToplevelClose(void*, xdg_toplevel*) {
    BackendHalt(0);
}

void ToplevelBounds(void*, xdg_toplevel*, int32_t width, int32_t height) {
    W().boundsWidth = width;
    W().boundsHeight = height;
}

void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

void SurfaceConfigure(void*, xdg_surface* surface, uint32_t serial) {
    Surface& w = W();
    xdg_surface_ack_configure(surface, serial);
    Configured(w.pendingWidth, w.pendingHeight);
}

const xdg_surface_listener kXdgSurfaceListener = {SurfaceConfigure};

// --- libdecor -------------------------------------------------------------------------------

void DecorError(libdecor*, libdecor_error, const char*) {
    Lost();
}

libdecor_interface decorInterface = [] {
    libdecor_interface i{};
    i.error = DecorError;
    return i;
}();

void FrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void*) {
    int width = 0;
    int height = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
        width = height = 0;
    Configured(width, height);
    libdecor_state* state = libdecor_state_new(W().width, W().height);
    libdecor_frame_commit(frame, state, configuration);
    libdecor_state_free(state);
}

void FrameClose(libdecor_frame*, void*) {
    BackendHalt(0);
}

void FrameCommit(libdecor_frame*, void*) {
    wl_surface_commit(W().surface);
}

void FrameDismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface frameInterface = [] {
    libdecor_frame_interface i{};
    i.configure = FrameConfigure;
    i.close = FrameClose;
    i.commit = FrameCommit;
    i.dismiss_popup = FrameDismissPopup;
    return i;
}();

// Whether libdecor has a plugin to draw decorations with. Without one it falls back on none
// and says so on stderr at every start: then the window does without it, quietly, as it would.
bool DecorationPluginInstalled() {
    std::string folders;
    if (const char* named = std::getenv("LIBDECOR_PLUGIN_DIR"); named != nullptr) {
        folders = named;
    } else {
        // libdecor's own folder, beside the library.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&libdecor_new), &info) == 0 || info.dli_fname == nullptr)
            return false;
        std::string library = info.dli_fname;
        folders = library.substr(0, library.rfind('/') + 1) + "libdecor/plugins-1";
    }
    std::string_view rest(folders);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        bool found = false;
        while (dirent* entry = readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name.size() > 3 && name.substr(name.size() - 3) == ".so")
                found = true;
        }
        closedir(dir);
        if (found)
            return true;
    }
    return false;
}

// --- the outputs ----------------------------------------------------------------------------

void Enter(void*, wl_surface*, wl_output* output) {
    if (Output* o = OutputOf(output))
        o->entered = true;
    UpdateScale();
}

void Leave(void*, wl_surface*, wl_output* output) {
    if (Output* o = OutputOf(output))
        o->entered = false;
    UpdateScale();
}

const wl_surface_listener kSurfaceListener = {Enter, Leave};

} // namespace

void CreateSurface() {
    State& s = S();
    Surface& w = s.surface;
    w.surface = wl_compositor_create_surface(s.compositor);
    wl_surface_add_listener(w.surface, &kSurfaceListener, nullptr);
    w.fullScreen = true;
    UpdateScale();
    if (s.decorationManager == nullptr && DecorationPluginInstalled()) {
        w.decor = libdecor_new(s.display, &decorInterface);
        // libdecor and its plugin find their globals in events of their own: a frame made
        // before they came would have no toplevel yet to be made full screen.
        for (int i = 0; i < 2 && w.decor != nullptr; ++i)
            if (wl_display_roundtrip(s.display) < 0)
                Lost();
        if (w.decor != nullptr)
            w.frame = libdecor_decorate(w.decor, w.surface, &frameInterface, nullptr);
        if (w.frame != nullptr) {
            libdecor_frame_set_app_id(w.frame, kWindowClass);
            libdecor_frame_set_title(w.frame, kWindowTitle);
            libdecor_frame_set_fullscreen(w.frame, nullptr);
            libdecor_frame_map(w.frame);
            return;
        }
        if (w.decor != nullptr)
            libdecor_unref(w.decor);
        w.decor = nullptr;
    }
    w.xdgSurface = xdg_wm_base_get_xdg_surface(s.wmBase, w.surface);
    xdg_surface_add_listener(w.xdgSurface, &kXdgSurfaceListener, nullptr);
    w.toplevel = xdg_surface_get_toplevel(w.xdgSurface);
    xdg_toplevel_add_listener(w.toplevel, &kToplevelListener, nullptr);
    xdg_toplevel_set_app_id(w.toplevel, kWindowClass);
    xdg_toplevel_set_title(w.toplevel, kWindowTitle);
    if (s.decorationManager != nullptr) {
        w.decoration =
            zxdg_decoration_manager_v1_get_toplevel_decoration(s.decorationManager, w.toplevel);
        zxdg_toplevel_decoration_v1_set_mode(w.decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    xdg_toplevel_set_fullscreen(w.toplevel, nullptr);
    // The first commit, without a buffer, asks for the first configure.
    wl_surface_commit(w.surface);
}

void DestroySurface() {
    Surface& w = S().surface;
    if (w.frame != nullptr)
        libdecor_frame_unref(w.frame);
    if (w.decor != nullptr)
        libdecor_unref(w.decor);
    if (w.decoration != nullptr)
        zxdg_toplevel_decoration_v1_destroy(w.decoration);
    if (w.toplevel != nullptr)
        xdg_toplevel_destroy(w.toplevel);
    if (w.xdgSurface != nullptr)
        xdg_surface_destroy(w.xdgSurface);
    if (w.surface != nullptr)
        wl_surface_destroy(w.surface);
    w = Surface{};
}

void ToggleFullScreen() {
    Surface& w = S().surface;
    w.fullScreen = !w.fullScreen;
    if (w.frame != nullptr) {
        if (w.fullScreen)
            libdecor_frame_set_fullscreen(w.frame, nullptr);
        else
            libdecor_frame_unset_fullscreen(w.frame);
    } else if (w.toplevel != nullptr) {
        if (w.fullScreen)
            xdg_toplevel_set_fullscreen(w.toplevel, nullptr);
        else
            xdg_toplevel_unset_fullscreen(w.toplevel);
    }
}

void UpdateScale() {
    State& s = S();
    int entered = 0;
    int any = 1;
    for (const Output& o : s.outputs) {
        any = std::max(any, o.scale);
        if (o.entered)
            entered = std::max(entered, o.scale);
    }
    // Before the surface is on any output, the largest there is: on one output, its own.
    const int scale = entered > 0 ? entered : any;
    if (scale != s.surface.scale) {
        s.surface.scale = scale;
        s.picture.wholeDue = true;
    }
}

void OutputGone(wl_output*) {
    UpdateScale();
}

} // namespace wayland
