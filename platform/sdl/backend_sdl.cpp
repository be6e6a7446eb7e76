// Window backend: SDL2, full screen, the 640x480 picture scaled to fit with black borders.
#include "platform/backend.h"
#include "platform/graph.h"
#include "platform/kamenicky.h"
#include "platform/palette.h"

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace {

SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;

// The last frame shown, for uploading it again when the renderer loses its textures.
uint8_t lastFrame[ScreenWidth * ScreenHeight];

// The palette as opaque texture pixels.
constexpr auto kArgb = [] {
    std::array<uint32_t, 16> table{};
    for (int i = 0; i < 16; ++i)
        table[i] = 0xFF000000u | kPalette[i];
    return table;
}();

// Whether the text of the last key press counts: not with Ctrl or Alt held. A key's text comes
// right after its key press.
bool textAllowed = true;
// The last key press was a key of the number row, which typed its digit itself: its text (on a
// Czech layout "ě", "š" ... without Shift) is not typed as well.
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

// Without a choice in SDL_VIDEODRIVER, every driver that can show a window, in SDL's order.
std::string VisibleDrivers() {
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || InvisibleDriver(name))
            continue;
        if (SDL_strcasecmp(name, "wayland") == 0 && !WaylandReachable())
            continue;
        if (!list.empty())
            list.push_back(',');
        list += name;
    }
    return list;
}

void DestroyAll() {
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

void Upload(const uint8_t* framebuffer) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    for (int y = 0; y < ScreenHeight; ++y) {
        const uint8_t* src = framebuffer + y * ScreenWidth;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < ScreenWidth; ++x)
            dst[x] = kArgb[src[x] & 15];
    }
    SDL_UnlockTexture(texture);
}

void Show() {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

bool CreateTexture() {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                ScreenWidth, ScreenHeight);
    if (texture == nullptr)
        return false;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    return true;
}

// Room left for the window manager's frame and title bar around a window.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

// F11: full screen, or a window twice the picture's size where that fits with its frame, else
// the picture's own size.
void ToggleFullScreen() {
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window, 0);
        int display = SDL_GetWindowDisplayIndex(window);
        SDL_Rect usable{};
        int scale = 1;
        if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 &&
            usable.w >= 2 * ScreenWidth + kFrameWidth &&
            usable.h >= 2 * ScreenHeight + kFrameHeight)
            scale = 2;
        SDL_SetWindowSize(window, scale * ScreenWidth, scale * ScreenHeight);
        int where = display >= 0 ? display : 0;
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(where),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(where));
    } else {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    Show();
}

// A closed window ends the program with 0, through the same way out as the program's own end.
[[noreturn]] void Quit() {
    BackendHalt(0);
}

void PushExtended(uint8_t code) {
    KeyboardPush(0);
    KeyboardPush(code);
}

// The keypad's second function, used when NumLock is off: no text comes with the key then.
int KeypadCode(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_KP_8:
        return 72;
    case SDL_SCANCODE_KP_2:
        return 80;
    case SDL_SCANCODE_KP_4:
        return 75;
    case SDL_SCANCODE_KP_6:
        return 77;
    case SDL_SCANCODE_KP_7:
        return 71;
    case SDL_SCANCODE_KP_1:
        return 79;
    case SDL_SCANCODE_KP_9:
        return 73;
    case SDL_SCANCODE_KP_3:
        return 81;
    case SDL_SCANCODE_KP_0:
        return 82;
    case SDL_SCANCODE_KP_PERIOD:
        return 83;
    case SDL_SCANCODE_KP_5:
        return 0; // a keypad key, but without a second function
    default:
        return -1;
    }
}

// The key's text is already queued right behind its key press (SDL sends both from one X
// event), so the next event tells whether the keypad gave a digit.
bool TextFollows() {
    SDL_Event next;
    return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_TEXTINPUT;
}

// The digit of a key of the number row, by its place on the keyboard: on many layouts (Czech,
// Slovak, French) the row types letters or signs without Shift, but a pupil means the digit
// printed on the key whatever the layout and whether Shift is held.
int NumberRowDigit(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + (scancode - SDL_SCANCODE_1);
    return scancode == SDL_SCANCODE_0 ? '0' : -1;
}

// Keys without a character, and the number row; everything else printable comes from the text
// events instead, so no key is ever delivered twice.
void KeyDown(const SDL_KeyboardEvent& key) {
    const uint16_t mod = key.keysym.mod;
    // Right Alt stays usable for text: it is AltGr on most European layouts.
    textAllowed = (mod & (KMOD_CTRL | KMOD_LALT)) == 0;
    dropText = false;
    if ((mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0)
        return;

    int digit = NumberRowDigit(key.keysym.scancode);
    if (digit >= 0) {
        KeyboardPush(static_cast<uint8_t>(digit));
        dropText = true;
        return;
    }

    int keypad = KeypadCode(key.keysym.scancode);
    if (keypad >= 0) {
        // A digit's key press is ignored: its text delivers it. Shift inverts NumLock on the
        // keypad, and a layout with an input method may deliver the text later, so the
        // modifier state decides too.
        bool numLock = (mod & KMOD_NUM) != 0 && (mod & KMOD_SHIFT) == 0;
        if (keypad > 0 && !numLock && !TextFollows())
            PushExtended(static_cast<uint8_t>(keypad));
        return;
    }

    const SDL_Keycode sym = key.keysym.sym;
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        PushExtended(static_cast<uint8_t>(59 + (sym - SDLK_F1)));
        return;
    }
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        KeyboardPush(13);
        break;
    case SDLK_ESCAPE:
        // A pupil resting on Esc leaves one level, not the program: its auto-repeat counts not.
        if (key.repeat == 0)
            KeyboardPush(27);
        break;
    case SDLK_BACKSPACE:
        KeyboardPush(8);
        break;
    case SDLK_TAB:
        KeyboardPush(9);
        break;
    case SDLK_UP:
        PushExtended(72);
        break;
    case SDLK_DOWN:
        PushExtended(80);
        break;
    case SDLK_LEFT:
        PushExtended(75);
        break;
    case SDLK_RIGHT:
        PushExtended(77);
        break;
    case SDLK_DELETE:
        PushExtended(83);
        break;
    case SDLK_HOME:
        PushExtended(71);
        break;
    case SDLK_END:
        PushExtended(79);
        break;
    case SDLK_PAGEUP:
        PushExtended(73);
        break;
    case SDLK_PAGEDOWN:
        PushExtended(81);
        break;
    case SDLK_INSERT:
        PushExtended(82);
        break;
    case SDLK_F11:
        if (key.repeat == 0)
            ToggleFullScreen();
        break;
    case SDLK_F12:
        PushExtended(134);
        break;
    default:
        break;
    }
}

void TextInput(const char* utf8) {
    if (dropText) {
        dropText = false;
        return;
    }
    if (!textAllowed)
        return;
    for (char c : kam::FromUtf8(utf8))
        KeyboardPush(static_cast<uint8_t>(c));
}

void Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        Quit();
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Quit();
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
            Show();
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_DEVICE_RESET:
        if (texture != nullptr)
            SDL_DestroyTexture(texture);
        texture = nullptr;
        if (!CreateTexture())
            break;
        [[fallthrough]];
    case SDL_RENDER_TARGETS_RESET:
        Upload(lastFrame);
        Show();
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

} // namespace

bool BackendOpen() {
    // The software renderer starts fast and small, and a 640x480 picture needs no GPU; the
    // environment can still choose otherwise.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_SCALE_QUALITY, "nearest", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_DEFAULT);

    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || *chosen == '\0') {
        std::string drivers = VisibleDrivers();
        if (drivers.empty())
            return false;
        // Override, as an empty variable would otherwise win over the hint; nothing the user
        // chose is overridden here.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
    }

    // Video only: joysticks or sensors would make SDL poll instead of sleeping in the wait.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Quit();
        return false;
    }
    // In case SDL still fell back on an invisible driver by itself.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (InvisibleDriver(driver) && !RequestedDriver(driver)) {
        SDL_Quit();
        return false;
    }

    window = SDL_CreateWindow("Odhad", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth,
                              ScreenHeight, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
    if (window != nullptr)
        renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr || SDL_RenderSetLogicalSize(renderer, ScreenWidth, ScreenHeight) != 0 ||
        !CreateTexture()) {
        DestroyAll();
        return false;
    }

    SDL_ShowCursor(SDL_DISABLE);
    // The mouse is not used: its events would only wake the key wait.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                        SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYUP})
        SDL_EventState(type, SDL_IGNORE);
    SDL_StartTextInput();
    textAllowed = true;

    std::memset(lastFrame, 0, sizeof lastFrame);
    Upload(lastFrame);
    Show();
    return true;
}

void BackendClose() {
    if (window != nullptr || SDL_WasInit(SDL_INIT_VIDEO) != 0)
        DestroyAll();
}

void BackendPresent(const uint8_t* framebuffer) {
    if (texture == nullptr)
        return;
    std::memcpy(lastFrame, framebuffer, sizeof lastFrame);
    Upload(framebuffer);
    Show();
}

void BackendPump(int timeoutMs) {
    if (window == nullptr) {
        // No window, so no key can ever come: wait without spinning.
        if (timeoutMs != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 100));
        return;
    }
    // The waits leave the event in the queue (a null event), for TakeEvents to decide on. Without
    // a timeout SDL sleeps in the display connection's poll until an event comes: no timer wakes
    // it. SIGTERM and SIGINT cut that poll short, and SDL's own handlers then queue SDL_QUIT on
    // the next pump, below.
    if (timeoutMs > 0) {
        SDL_WaitEventTimeout(nullptr, timeoutMs);
    } else if (timeoutMs < 0 && SDL_WaitEvent(nullptr) != 1) {
        SDL_Delay(10); // an error in the wait must not turn the caller's loop into a spin
    }
    TakeEvents();
}

void BackendHalt(int code) {
    if (window != nullptr || SDL_WasInit(SDL_INIT_VIDEO) != 0)
        DestroyAll();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

void BackendConsoleLine(std::string_view line) {
    std::string text = kam::ToUtf8(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
