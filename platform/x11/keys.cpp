// Key presses through XKB: with detectable auto-repeat a held key sends presses alone, so a
// repeat is known (a press of a key that is down), never guessed from the times of a release and
// a press. The key symbol comes from the layout and group in force, without an input method; a
// change of the mapping or layout is read again. What a press gives is the key policy's.
#include "platform/linux/xkb_keys.h"
#include "platform/x11/state.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace x11 {

namespace {

// The modifier mask that holds a key symbol in the server's mapping now, 0 for none.
unsigned MaskOf(KeySym symbol) {
    return XkbKeysymToModifiers(S().display, symbol);
}

void ReadModifierMasks() {
    S().masks = linuxwindow::ChooseMasks(MaskOf(XK_Alt_L) | MaskOf(XK_Alt_R) | MaskOf(XK_Meta_L),
                                         MaskOf(XK_Super_L) | MaskOf(XK_Super_R),
                                         MaskOf(XK_ISO_Level3_Shift) | MaskOf(XK_Mode_switch));
}

void Press(const XKeyEvent& key) {
    State& s = S();
    const unsigned code = key.keycode & 255;
    const bool repeat = s.keyDown[code];
    s.keyDown[code] = true;
    KeySym symbol = NoSymbol;
    unsigned consumed = 0;
    XkbLookupKeySym(s.display, static_cast<KeyCode>(key.keycode), key.state, &consumed, &symbol);
    const linuxwindow::Press press =
        linuxwindow::PressOf(static_cast<uint32_t>(symbol), static_cast<uint32_t>(code),
                             linuxwindow::HeldModifiers(key.state, s.masks), repeat);
    // The mode follows the number of presses, however fast they come: switched once for the
    // events taken together.
    if (press.switches) {
        s.switchDue = !s.switchDue;
        s.switchTime = key.time;
    }
    for (uint8_t i = 0; i < press.codes.count; ++i)
        KeyboardPush(press.codes.codes[i]);
}

} // namespace

void StartKeys() {
    State& s = S();
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int event = 0;
    if (XkbQueryExtension(s.display, &opcode, &event, &error, &major, &minor)) {
        s.xkbEvent = event;
        // A key held down then sends presses alone, and every release is a real one.
        Bool detectable = False;
        XkbSetDetectableAutoRepeat(s.display, True, &detectable);
        s.detectableRepeat = detectable != False;
        // A new keyboard or a change of its mapping or layout is read again.
        XkbSelectEvents(s.display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                        XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
    }
    ReadModifierMasks();
}

void KeyEvent(const XEvent& event) {
    State& s = S();
    if (event.type == KeyPress) {
        Press(event.xkey);
        return;
    }
    // Without detectable auto-repeat (a server without it) a repeat comes as a release and a
    // press at the same time: that release is no release.
    if (!s.detectableRepeat && XEventsQueued(s.display, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(s.display, &next);
        if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode &&
            next.xkey.time == event.xkey.time)
            return;
    }
    s.keyDown[event.xkey.keycode & 255] = false;
}

void KeyboardMappingChanged(const XEvent& event) {
    if (event.type == MappingNotify) {
        XMappingEvent mapping = event.xmapping;
        XRefreshKeyboardMapping(&mapping);
    } else {
        XkbEvent xkb{};
        xkb.core = event;
        if (xkb.any.xkb_type == XkbMapNotify)
            XkbRefreshKeyboardMapping(&xkb.map);
    }
    ReadModifierMasks();
}

} // namespace x11
