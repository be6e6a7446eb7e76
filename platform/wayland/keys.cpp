// The keyboard (and the pointer, only to hide it): the compositor's keymap (xkbcommon) for the key
// symbols and modifiers, the key policy for the codes, and the repeat of a held key, which a
// Wayland client makes itself from the compositor's rate and delay. The repeat's timer runs only
// while such a key is held, so a program waiting for a key does not wake. Keys count only while the
// surface has the focus.
#include "platform/wayland/state.h"

#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace wayland {

namespace {

// More codes than this waiting (a key held through a stall of minutes) are dropped, as a full
// keyboard buffer drops them.
constexpr std::size_t kMostQueued = 1 << 16;

Keyboard& K() {
    return S().keys;
}

void Queue(const keymap::Result& codes) {
    for (uint8_t i = 0; i < codes.count; ++i)
        if (K().queued.size() < kMostQueued)
            K().queued.push_back(codes.codes[i]);
}

// The modifiers that the keys of these symbols set in this keymap: each such key pressed alone
// in a fresh state, its modifiers read.
unsigned MaskOf(std::initializer_list<xkb_keysym_t> symbols) {
    xkb_keymap* keymap = K().keymap;
    unsigned mask = 0;
    const xkb_keycode_t lowest = xkb_keymap_min_keycode(keymap);
    const xkb_keycode_t highest = xkb_keymap_max_keycode(keymap);
    for (xkb_keycode_t key = lowest; key <= highest; ++key) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, 0, &syms);
        bool wanted = false;
        for (int i = 0; i < count; ++i)
            wanted = wanted || std::find(symbols.begin(), symbols.end(), syms[i]) != symbols.end();
        if (!wanted)
            continue;
        xkb_state* alone = xkb_state_new(keymap);
        if (alone == nullptr)
            continue;
        xkb_state_update_key(alone, key, XKB_KEY_DOWN);
        mask |= xkb_state_serialize_mods(alone, XKB_STATE_MODS_EFFECTIVE);
        xkb_state_unref(alone);
    }
    return mask;
}

void StopRepeat() {
    Repeat& r = K().repeat;
    if (r.armed) {
        const itimerspec off{};
        timerfd_settime(r.timer, 0, &off, nullptr);
    }
    r.armed = false;
    r.key = 0;
}

// The repeats a key held this long has made, by the rate and delay.
int64_t RepeatsIn(int64_t heldNs) {
    const Repeat& r = K().repeat;
    const int64_t delayNs = int64_t(r.delay) * 1000000;
    if (r.rate <= 0 || heldNs < delayNs)
        return 0;
    return 1 + (heldNs - delayNs) * r.rate / 1000000000;
}

// A press of the key (its key code as XKB counts, the kernel's + 8) with the state now.
void Press(xkb_keycode_t key, bool repeat) {
    Keyboard& k = K();
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(k.state, key);
    const unsigned held = xkb_state_serialize_mods(k.state, XKB_STATE_MODS_EFFECTIVE);
    const linuxwindow::Press press =
        linuxwindow::PressOf(symbol, key, linuxwindow::HeldModifiers(held, k.masks), repeat);
    // The mode follows the number of presses, however fast they come: switched once for the
    // events taken together.
    if (press.switches)
        S().surface.switchDue = !S().surface.switchDue;
    Queue(press.codes);
}

// The repeats of the held key due up to `heldNs` after its press that are not given yet.
void RepeatUpTo(int64_t heldNs) {
    Repeat& r = K().repeat;
    const int64_t due = RepeatsIn(heldNs);
    for (; r.delivered < due && K().queued.size() < kMostQueued; ++r.delivered)
        Press(r.key, true);
    r.delivered = std::max(r.delivered, due);
}

// The repeats of the held key up to a key event of the compositor's time `time`.
void RepeatUntilEvent(uint32_t time) {
    Repeat& r = K().repeat;
    if (r.key == 0)
        return;
    RepeatUpTo(int64_t(static_cast<uint32_t>(time - r.pressTime)) * 1000000);
}

void StartRepeat(xkb_keycode_t key, uint32_t time) {
    Repeat& r = K().repeat;
    StopRepeat();
    if (r.rate <= 0 || !xkb_keymap_key_repeats(K().keymap, key))
        return;
    if (r.timer < 0)
        return;
    r.armed = true;
    r.key = key;
    r.pressTime = time;
    r.pressedAt = NowNs();
    r.delivered = 0;
    itimerspec when{};
    when.it_value.tv_sec = r.delay / 1000;
    when.it_value.tv_nsec = (r.delay % 1000) * 1000000L;
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1;
    // At one repeat a second the interval is a whole second, which tv_nsec cannot hold.
    const long intervalNs = 1000000000L / r.rate;
    when.it_interval.tv_sec = intervalNs / 1000000000L;
    when.it_interval.tv_nsec = intervalNs % 1000000000L;
    timerfd_settime(r.timer, 0, &when, nullptr);
}

// --- wl_keyboard ----------------------------------------------------------------------------

void Keymap(void*, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    Keyboard& k = K();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        k.context, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr)
        return;
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return;
    }
    StopRepeat();
    if (k.state != nullptr)
        xkb_state_unref(k.state);
    if (k.keymap != nullptr)
        xkb_keymap_unref(k.keymap);
    k.keymap = keymap;
    k.state = state;
    k.masks = linuxwindow::ChooseMasks(MaskOf({XKB_KEY_Alt_L, XKB_KEY_Alt_R, XKB_KEY_Meta_L}),
                                       MaskOf({XKB_KEY_Super_L, XKB_KEY_Super_R}),
                                       MaskOf({XKB_KEY_ISO_Level3_Shift, XKB_KEY_Mode_switch}));
}

void Enter(void*, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
    // The keys already down went elsewhere when they were pressed.
    K().focused = surface == S().surface.surface;
}

void Leave(void*, wl_keyboard*, uint32_t, wl_surface*) {
    K().focused = false;
    StopRepeat();
}

void Key(void*, wl_keyboard*, uint32_t, uint32_t time, uint32_t key, uint32_t state) {
    Keyboard& k = K();
    if (!k.focused || k.state == nullptr)
        return;
    const xkb_keycode_t code = key + 8;
    RepeatUntilEvent(time);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        Press(code, false);
        StartRepeat(code, time);
    } else if (code == k.repeat.key) {
        StopRepeat();
    }
}

void Modifiers(void*, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
               uint32_t group) {
    if (K().state != nullptr)
        xkb_state_update_mask(K().state, depressed, latched, locked, 0, 0, group);
}

void RepeatInfo(void*, wl_keyboard*, int32_t rate, int32_t delay) {
    K().repeat.rate = std::max(rate, 0);
    K().repeat.delay = std::max(delay, 0);
    if (rate <= 0)
        StopRepeat();
}

const wl_keyboard_listener kKeyboardListener = {Keymap, Enter, Leave, Key, Modifiers, RepeatInfo};

// --- wl_pointer: the mouse is not used, and no pointer shows over the picture ----------------

void PointerEnter(void*, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t,
                  wl_fixed_t) {
    if (surface == S().surface.surface)
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}

void ReleasePointer(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}

const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

} // namespace

void SeatCapabilities(uint32_t capabilities) {
    Keyboard& k = K();
    k.hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (hasPointer && k.pointer == nullptr) {
        k.pointer = wl_seat_get_pointer(k.seat);
        wl_pointer_add_listener(k.pointer, &kPointerListener, nullptr);
    } else if (!hasPointer && k.pointer != nullptr) {
        ReleasePointer(k.pointer);
        k.pointer = nullptr;
    }
}

void StartKeys() {
    Keyboard& k = K();
    k.context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (k.context == nullptr)
        GraphicsLost();
    k.repeat.timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    k.keyboard = wl_seat_get_keyboard(k.seat);
    wl_keyboard_add_listener(k.keyboard, &kKeyboardListener, nullptr);
}

void EndKeys() {
    Keyboard& k = K();
    StopRepeat();
    if (k.repeat.timer >= 0)
        close(k.repeat.timer);
    if (k.pointer != nullptr)
        ReleasePointer(k.pointer);
    if (k.keyboard != nullptr) {
        if (wl_keyboard_get_version(k.keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
            wl_keyboard_release(k.keyboard);
        else
            wl_keyboard_destroy(k.keyboard);
    }
    if (k.seat != nullptr) {
        if (wl_seat_get_version(k.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(k.seat);
        else
            wl_seat_destroy(k.seat);
    }
    if (k.state != nullptr)
        xkb_state_unref(k.state);
    if (k.keymap != nullptr)
        xkb_keymap_unref(k.keymap);
    if (k.context != nullptr)
        xkb_context_unref(k.context);
    k = Keyboard{};
}

int RepeatTimer() {
    return K().repeat.armed ? K().repeat.timer : -1;
}

void RepeatTimerFired() {
    Repeat& r = K().repeat;
    if (!r.armed)
        return;
    uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t got = read(r.timer, &expirations, sizeof expirations);
    RepeatUpTo(NowNs() - r.pressedAt);
}

void DeliverKeys() {
    Keyboard& k = K();
    while (!k.queued.empty() && KeyboardRoom() > 0) {
        KeyboardPush(k.queued.front());
        k.queued.pop_front();
    }
}

} // namespace wayland
