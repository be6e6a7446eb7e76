// The Linux window on a Wayland compositor, through SDL2 (until it has one of its own): full
// screen, the 640x480 picture scaled to fit with black borders.
#include "platform/sdl/sdl_wayland.h"

#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/keymap.h"
#include "platform/linux/signals.h"
#include "platform/palette.h"
#include "platform/scale.h"

#include <SDL.h>

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The window's class, which the desktop entry names as its StartupWMClass.
constexpr const char* kWindowClass = "odhad";

SDL_Window* window = nullptr;

// The frame as the program last presented it: its drawn rows are taken over at every present,
// and the whole of it is painted again after the window changed.
uint8_t lastFrame[ScreenWidth * ScreenHeight];

// Whether the window surface still shows lastFrame where the picture goes now; false after
// anything that may have changed the surface (its size, an expose).
bool surfaceCurrent = false;
Uint32 surfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
// The picture's place on the surface and the palette in its pixel format.
PictureScaler scaler;
// For surfaces of other than 4 bytes a pixel: the picture, scaled by SDL's own blit.
SDL_Surface* staging = nullptr;

// What F11 switches: the picture on the whole screen, or in a window.
bool fullScreen = true;
// A window placed before its frame's size was known, to be placed again once it is.
bool placeAgain = false;

// The modifiers of the last key press, for its text, which comes right after it.
keymap::Modifiers textModifiers;
// The last key press gave its codes itself (the number row, whose text on a Czech layout is
// "ě", "š" ... without Shift): its text is not typed as well.
bool dropText = false;

// Drivers that show nothing to anybody: SDL falls back on them by itself when there is no
// display, and a pupil would then face a program waiting for keys in an invisible window.
bool InvisibleDriver(const char* name) {
    return name != nullptr &&
           (SDL_strcasecmp(name, "offscreen") == 0 || SDL_strcasecmp(name, "dummy") == 0 ||
            SDL_strcasecmp(name, "evdev") == 0);
}

// True when SDL_VIDEODRIVER (a comma-separated list) names the driver: then it was wanted.
bool RequestedDriver(const char* name) {
    const char* list = SDL_getenv("SDL_VIDEODRIVER");
    if (list == nullptr || name == nullptr)
        return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string item(rest.substr(0, comma));
        if (SDL_strcasecmp(item.c_str(), name) == 0)
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// libwayland can only find a compositor through these; without them it fails, and says so on
// stderr, which is the program's console.
bool WaylandReachable() {
    const char* socket = SDL_getenv("WAYLAND_SOCKET");
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    return (socket != nullptr && *socket != '\0') || (display != nullptr && display[0] == '/') ||
           (runtime != nullptr && *runtime != '\0');
}

void DestroyAll() {
    if (staging != nullptr)
        SDL_FreeSurface(staging);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    staging = nullptr;
    window = nullptr;
    surfaceCurrent = false;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// Makes the colours and the column map for a surface and a place of the picture on it.
void PrepareSurface(SDL_Surface* surface, const PictureScale& fit) {
    surfaceFormat = surface->format->format;
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = SDL_MapRGB(surface->format, (kPalette[i] >> 16) & 255,
                                (kPalette[i] >> 8) & 255, kPalette[i] & 255);
    PrepareScaler(scaler, fit, colours);
}

// Any pixel format: through a 640x480 surface and SDL's scaling blit, the whole picture.
void PaintByBlit(SDL_Surface* surface, const uint8_t* frame, const PictureScale& fit) {
    if (staging == nullptr)
        staging = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
    if (staging == nullptr || SDL_LockSurface(staging) != 0)
        return;
    for (int y = 0; y < ScreenHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(staging->pixels) +
                                                y * staging->pitch);
        for (int x = 0; x < ScreenWidth; ++x)
            row[x] = 0xFF000000u | kPalette[frame[y * ScreenWidth + x] & 15];
    }
    SDL_UnlockSurface(staging);
    SDL_Rect to{fit.x, fit.y, fit.width, fit.height};
    SDL_BlitScaled(staging, nullptr, surface, &to);
    SDL_UpdateWindowSurface(window);
}

bool SameFit(const PictureScale& a, const PictureScale& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Shows lastFrame in the window surface, scaled by nearest neighbour: the whole of it when the
// surface may not show it any more, else only the rows marked as changed (first..last), each run
// of them sent to the display as one rectangle.
void Paint(const bool* changed, int first, int last) {
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr)
        return;
    const PictureScale fit = FitPicture(surface->w, surface->h);
    const bool all =
        !surfaceCurrent || surface->format->format != surfaceFormat || !SameFit(fit, scaler.fit);
    if (!all && first > last)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    if (all)
        PrepareSurface(surface, fit);
    surfaceCurrent = true;
    if (surface->format->BytesPerPixel != 4 || fit.width == 0 || fit.height == 0) {
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        if (all)
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        if (fit.width > 0 && fit.height > 0)
            PaintByBlit(surface, lastFrame, fit);
        return;
    }
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    const auto pitch = static_cast<std::size_t>(surface->pitch);
    if (all) {
        ScaleAll(scaler, lastFrame, pixels, pitch, surface->w, surface->h,
                 SDL_MapRGB(surface->format, 0, 0, 0));
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window);
        return;
    }
    std::vector<SDL_Rect> rects;
    for (int r = first; r <= last;) {
        if (!changed[r]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 <= last && changed[end + 1])
            ++end;
        ScaleRows(scaler, lastFrame, r, end, pixels, pitch);
        const int top = PictureRowTop(r, fit);
        const int bottom = PictureRowTop(end + 1, fit);
        if (bottom > top)
            rects.push_back({fit.x, fit.y + top, fit.width, bottom - top});
        r = end + 1;
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
}

// The whole picture again, after anything that changed the window.
void PaintAll() {
    surfaceCurrent = false;
    Paint(nullptr, 0, -1);
}

// The screen as it is now and the part of it for windows.
void ScreenNow(SDL_Rect& screen, SDL_Rect& usable) {
    const int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
    if (SDL_GetDisplayBounds(display, &screen) != 0)
        screen = {0, 0, ScreenWidth, ScreenHeight};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0)
        usable = screen;
}

// Room for the window manager's frame and title bar until it tells their size.
constexpr int kFrameSide = 8;
constexpr int kFrameTop = 40;

// Puts the window in the mode F11 chose, on the screen as it is now. The compositor always
// manages the window.
void ApplyMode() {
    SDL_Rect screen{};
    SDL_Rect usable{};
    ScreenNow(screen, usable);
    if (fullScreen) {
        SDL_SetWindowBordered(window, SDL_TRUE); // for the window to come back to
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0)
        SDL_SetWindowFullscreen(window, 0);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    placeAgain = false;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0 || top == 0) {
        top = kFrameTop;
        left = right = bottom = kFrameSide;
        placeAgain = true;
    }
    SDL_SetWindowBordered(window, SDL_TRUE);
    const int roomWidth = usable.w - left - right;
    const int roomHeight = usable.h - top - bottom;
    int width = 0;
    int height = 0;
    PictureWindowSize(roomWidth, roomHeight, width, height);
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, usable.x + left + (roomWidth - width) / 2,
                          usable.y + top + (roomHeight - height) / 2);
}

// Once the window manager has framed the window, its frame's size is known.
void PlaceAgainIfFramed() {
    int top = 0;
    if (placeAgain && !fullScreen &&
        SDL_GetWindowBordersSize(window, &top, nullptr, nullptr, nullptr) == 0 && top > 0)
        ApplyMode();
}

// F11: every press switches, however fast they come.
void ToggleFullScreen() {
    fullScreen = !fullScreen;
    ApplyMode();
    PaintAll();
}

// A closed window ends the program with 0, through the same way out as the program's own end.
[[noreturn]] void Quit() {
    BackendHalt(0);
}

// Puts the codes the key policy gives into the key buffer; true when the program read the key.
bool Push(const keymap::Result& result) {
    for (uint8_t i = 0; i < result.count; ++i)
        KeyboardPush(result.codes[i]);
    return result.outcome == keymap::Outcome::Codes;
}

// The keypad's second function, used when NumLock is off: no text comes with the key then.
keymap::Key KeypadKey(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_KP_8:
        return keymap::Key::Up;
    case SDL_SCANCODE_KP_2:
        return keymap::Key::Down;
    case SDL_SCANCODE_KP_4:
        return keymap::Key::Left;
    case SDL_SCANCODE_KP_6:
        return keymap::Key::Right;
    case SDL_SCANCODE_KP_7:
        return keymap::Key::Home;
    case SDL_SCANCODE_KP_1:
        return keymap::Key::End;
    case SDL_SCANCODE_KP_9:
        return keymap::Key::PageUp;
    case SDL_SCANCODE_KP_3:
        return keymap::Key::PageDown;
    case SDL_SCANCODE_KP_0:
        return keymap::Key::Insert;
    case SDL_SCANCODE_KP_PERIOD:
        return keymap::Key::Delete;
    default:
        return keymap::Key::None; // the 5 has no second function
    }
}

// The key's text is already queued right behind its key press (SDL sends both from one X
// event), so the next event tells whether the keypad gave a digit.
bool TextFollows() {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_TEXTINPUT;
}

// The named key of a key press. The number row by its place on the keyboard; the keypad by its
// second function only when it types no digit. Shift inverts NumLock on the keypad, and a layout
// with an input method may deliver the text later, so the modifier state decides too.
keymap::Key NativeKey(const SDL_Keysym& keysym) {
    const SDL_Scancode scancode = keysym.scancode;
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return keymap::RowKey(1 + (scancode - SDL_SCANCODE_1));
    if (scancode == SDL_SCANCODE_0)
        return keymap::RowKey(0);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD) {
        const bool numLock = (keysym.mod & KMOD_NUM) != 0 && (keysym.mod & KMOD_SHIFT) == 0;
        return numLock || TextFollows() ? keymap::Key::None : KeypadKey(scancode);
    }
    const SDL_Keycode sym = keysym.sym;
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return keymap::FunctionKey(1 + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return keymap::Key::Enter;
    case SDLK_ESCAPE:
        return keymap::Key::Esc;
    case SDLK_BACKSPACE:
        return keymap::Key::Backspace;
    case SDLK_TAB:
        return keymap::Key::Tab;
    case SDLK_UP:
        return keymap::Key::Up;
    case SDLK_DOWN:
        return keymap::Key::Down;
    case SDLK_LEFT:
        return keymap::Key::Left;
    case SDLK_RIGHT:
        return keymap::Key::Right;
    case SDLK_DELETE:
        return keymap::Key::Delete;
    case SDLK_HOME:
        return keymap::Key::Home;
    case SDLK_END:
        return keymap::Key::End;
    case SDLK_PAGEUP:
        return keymap::Key::PageUp;
    case SDLK_PAGEDOWN:
        return keymap::Key::PageDown;
    case SDLK_INSERT:
        return keymap::Key::Insert;
    default:
        return keymap::Key::None;
    }
}

// Right Alt is AltGr on most European layouts (X reports it so also where it is not).
keymap::Modifiers NativeModifiers(uint16_t mod) {
    keymap::Modifiers modifiers;
    modifiers.ctrl = (mod & KMOD_CTRL) != 0;
    modifiers.alt = (mod & KMOD_LALT) != 0;
    modifiers.system = (mod & KMOD_GUI) != 0;
    modifiers.altGr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
    return modifiers;
}

// A key press goes to the key policy; a key that types a character leaves it to its text event,
// which comes right after, so that no key is ever delivered twice.
void KeyDown(const SDL_KeyboardEvent& key) {
    textModifiers = NativeModifiers(key.keysym.mod);
    const keymap::Key named = NativeKey(key.keysym);
    const keymap::Result result =
        keymap::KeyCodes(named, textModifiers, key.repeat != 0, keymap::Surrounding::Window);
    dropText = Push(result);
    if (keymap::SwitchesFullScreen(named, textModifiers, key.repeat != 0))
        ToggleFullScreen();
}

void TextInput(const char* utf8) {
    if (dropText) {
        dropText = false;
        return;
    }
    const std::string_view text(utf8);
    for (std::size_t i = 0; i < text.size();)
        Push(keymap::TextCodes(kam::DecodeUtf8(text, i), textModifiers,
                               keymap::Surrounding::Window));
}

void Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        Quit();
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Quit();
        case SDL_WINDOWEVENT_MOVED:
            PlaceAgainIfFramed();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            PlaceAgainIfFramed();
            [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            PaintAll();
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
        KeyDown(event.key);
        break;
    case SDL_TEXTINPUT:
        TextInput(event.text.text);
        break;
    default:
        break;
    }
}

// The most codes an event can give.
std::size_t CodesOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        return 2;
    case SDL_TEXTINPUT:
        return kam::FromUtf8(event.text.text).size();
    default:
        return 0;
    }
}

// Handles the queued events while the key buffer has room for their codes. What does not fit
// waits in SDL's queue, which holds tens of thousands, for the next pump: after a stall a held
// arrow's repeats all count, and the ENTER typed behind them too.
void TakeEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (window != nullptr &&
           SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        if (CodesOf(event) > KeyboardRoom()) {
            // Keys still to come do not hold up a close request.
            if (SDL_HasEvent(SDL_QUIT))
                Quit();
            return;
        }
        SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        Handle(event);
    }
}

// Whether the video driver gives a window a surface of its own, without a texture on a GPU.
bool OwnSurface(const char* driver) {
    for (const char* own : {"x11", "offscreen", "dummy"})
        if (driver != nullptr && SDL_strcasecmp(driver, own) == 0)
            return true;
    return false;
}

} // namespace

namespace sdl_wayland {

bool Open() {
    // Drawn into the window's own surface where the video driver has one (the invisible ones,
    // when asked for by name); Wayland draws the surface through a texture.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // The class the desktop entry expects, whatever the program file is called.
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kWindowClass, 0);

    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || *chosen == '\0') {
        // X11 is the program's own: here only a Wayland compositor.
        if (!WaylandReachable())
            return false;
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "wayland", SDL_HINT_OVERRIDE);
    }
    // SDL takes SIGTERM and SIGINT over only from their default (and turns them into SDL_QUIT);
    // a signal that comes meanwhile waits, and then goes to SDL.
    sigset_t signals;
    sigset_t previous;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    linuxwindow::HandOverSignals();
    // Video only: joysticks or sensors would make SDL poll instead of sleeping in the wait.
    const bool initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!initialised) {
        SDL_Quit();
        return false;
    }
    // In case SDL still fell back on an invisible driver by itself.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (InvisibleDriver(driver) && !RequestedDriver(driver)) {
        SDL_Quit();
        return false;
    }
    if (!OwnSurface(driver))
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_DEFAULT);

    window = SDL_CreateWindow("Odhad", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                              ScreenHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    // A window that cannot show the picture would leave a pupil before an invisible program
    // waiting for keys: the program says so on its console and ends instead.
    if (window == nullptr || SDL_GetWindowSurface(window) == nullptr) {
        DestroyAll();
        return false;
    }
    fullScreen = true;
    ApplyMode();
    SDL_ShowWindow(window);
    SDL_ShowCursor(SDL_DISABLE);
    // The mouse is not used: its events would only wake the key wait.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYUP, SDL_SYSWMEVENT})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
    textModifiers = {};
    if (linuxwindow::SignalCame()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    std::memset(lastFrame, 0, sizeof lastFrame);
    PaintAll();
    return true;
}

void Close() {
    if (window != nullptr || SDL_WasInit(SDL_INIT_VIDEO) != 0)
        DestroyAll();
}

void Present(const uint8_t* framebuffer, const DrawnRows& drawn) {
    if (window == nullptr)
        return;
    // Of the drawn rows, those that now differ from what the window shows: a row drawn again
    // with the pixels it had costs the display nothing.
    bool changed[ScreenHeight];
    int first = ScreenHeight;
    int last = -1;
    for (int y = drawn.first; y <= drawn.last; ++y) {
        changed[y] = false;
        if (!drawn.row[y])
            continue;
        uint8_t* shown = lastFrame + y * ScreenWidth;
        const uint8_t* now = framebuffer + y * ScreenWidth;
        if (std::memcmp(shown, now, ScreenWidth) == 0)
            continue;
        std::memcpy(shown, now, ScreenWidth);
        changed[y] = true;
        first = std::min(first, y);
        last = std::max(last, y);
    }
    Paint(changed, first, last);
}

void Pump(int timeoutMs) {
    if (window == nullptr)
        return;
    if (linuxwindow::SignalCame())
        BackendHalt(0);
    // The waits leave the event in the queue (a null event), for TakeEvents to decide on. Without
    // a timeout SDL sleeps in the display connection's poll until an event comes: no timer wakes
    // it. A signal cuts that poll short.
    if (timeoutMs > 0) {
        SDL_WaitEventTimeout(nullptr, timeoutMs);
    } else if (timeoutMs < 0 && SDL_WaitEvent(nullptr) != 1) {
        SDL_Delay(10); // an error in the wait must not turn the caller's loop into a spin
    }
    if (linuxwindow::SignalCame())
        BackendHalt(0);
    TakeEvents();
}

} // namespace sdl_wayland
