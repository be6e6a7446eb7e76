/*
 * Speaks the XTEST and DAMAGE protocols over one Xlib connection, so a benchmark can send a key
 * and time what the server then reports as redrawn. The constructor finds both extensions, agrees
 * the DAMAGE version and installs the converter that carries a report's area in an expose event's
 * fields. Watch must run before reports can be read: it creates the damage object and empties the
 * event queue. Next then takes one report at a time from that queue, and the collecting calls are
 * built on it.
 */
#include "tests/e2e/x_probe.h"

#include "tests/e2e/failure.h"

#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>
#include <X11/extensions/xtestproto.h>
#include <X11/keysym.h>
#include <poll.h>

#include <ctime>

namespace e2e {

// Unaffected by changes of the wall clock, so two readings can be subtracted. The seconds are
// widened before the multiplication: 2 s and 5 ns give 2000000005.
int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

// The X library drops events of extensions it has no converter for: a damage report arrives
// with its area where an expose event has one.
Bool DamageToEvent(Display* display, XEvent* event, xEvent* wire) {
    // The top bit of the wire type marks an event made by a client's SendEvent and the low seven
    // bits are the type, so 0xdb is split into type 0x5b and a set send_event.
    const auto* report = reinterpret_cast<const xDamageNotifyEvent*>(wire);
    event->xany.type = wire->u.u.type & 0x7f;
    event->xany.serial = _XSetLastRequestRead(display, reinterpret_cast<xGenericReply*>(wire));
    event->xany.send_event = (wire->u.u.type & 0x80) != 0;
    event->xany.display = display;
    event->xexpose.x = report->area.x;
    event->xexpose.y = report->area.y;
    event->xexpose.width = report->area.width;
    event->xexpose.height = report->area.height;
    return True;
}

} // namespace

XProbe::XProbe(const std::string& name) {
    display_ = XOpenDisplay(name.c_str());
    if (display_ == nullptr)
        throw Failure("the probe cannot open the display " + name);
    int event = 0;
    int error = 0;
    if (!XQueryExtension(display_, "XTEST", &xtest_, &event, &error) ||
        !XQueryExtension(display_, "DAMAGE", &damage_, &damageEvent_, &error))
        throw Failure("the display has no XTEST or no DAMAGE extension");
    // DAMAGE takes no request before its version is agreed. (The X library's request macros
    // speak of the connection as dpy.)
    Display* dpy = display_;
    // GetReq reserves the request in the connection's output buffer, so it is filled in under the
    // display lock. _XReply sends it and waits for the answer.
    LockDisplay(dpy);
    xDamageQueryVersionReq* req;
    GetReq(DamageQueryVersion, req);
    req->reqType = static_cast<CARD8>(damage_);
    req->damageReqType = X_DamageQueryVersion;
    req->majorVersion = 1;
    req->minorVersion = 1;
    xDamageQueryVersionReply reply;
    const bool agreed = _XReply(dpy, reinterpret_cast<xReply*>(&reply), 0, True) != 0;
    UnlockDisplay(dpy);
    SyncHandle();
    if (!agreed)
        throw Failure("the display's DAMAGE extension gives no version");
    // The server numbers extension events from a base of its own choice, so the converter is
    // registered at that base plus the event's offset.
    XESetWireToEvent(display_, damageEvent_ + XDamageNotify, DamageToEvent);
}

XProbe::~XProbe() {
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

// The name becomes a key symbol and that the physical key carrying it. Shift is not added, so "a"
// and "A" press the same key. Keycode 0 is no key, and the call throws before sending anything.
void XProbe::Key(const std::string& name, bool press) {
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
    if (code == 0)
        throw Failure("no key for " + name);
    Display* dpy = display_;
    LockDisplay(dpy);
    xXTestFakeInputReq* req;
    GetReq(XTestFakeInput, req);
    req->reqType = static_cast<CARD8>(xtest_);
    req->xtReqType = X_XTestFakeInput;
    req->type = static_cast<BYTE>(press ? KeyPress : KeyRelease);
    req->detail = code;
    req->time = CurrentTime;
    req->root = None;
    req->rootX = req->rootY = 0;
    req->deviceid = 0;
    UnlockDisplay(dpy);
    SyncHandle();
    // Without the flush the request could wait in Xlib's buffer and falsify the timing.
    XFlush(display_);
}

bool XProbe::CompositingManagerRunning() {
    return XGetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False)) != None;
}

void XProbe::Watch(const std::string& window) {
    // Base 0 accepts both decimal and 0x-prefixed hexadecimal ids.
    watched_ = std::stoul(window, nullptr, 0);
    damageId_ = XAllocID(display_);
    Display* dpy = display_;
    LockDisplay(dpy);
    xDamageCreateReq* req;
    GetReq(DamageCreate, req);
    req->reqType = static_cast<CARD8>(damage_);
    req->damageReqType = X_DamageCreate;
    req->damage = static_cast<CARD32>(damageId_);
    req->drawable = static_cast<CARD32>(watched_);
    // At this level the server reports each drawn rectangle, with no need to subtract the damage
    // between reports.
    req->level = XDamageReportRawRectangles;
    UnlockDisplay(dpy);
    SyncHandle();
    // The round trip brings in the events of earlier drawing, so the loop below can discard them.
    XSync(display_, False);
    // What was drawn before does not count.
    XEvent event;
    while (XPending(display_) > 0)
        XNextEvent(display_, &event);
}

std::vector<XProbe::Report> XProbe::Reports(std::chrono::milliseconds first,
                                            std::chrono::milliseconds quiet) {
    std::vector<Report> reports;
    // The first wait may be long, the later ones measure silence. With 500 and 50 ms and reports
    // at 100 and 130 ms, the call returns at about 180 ms; with no report it returns an empty list
    // after 500 ms.
    while (std::optional<Report> report = Next(reports.empty() ? first : quiet))
        reports.push_back(*report);
    return reports;
}

std::vector<int64_t> XProbe::Damage(std::chrono::milliseconds first,
                                    std::chrono::milliseconds quiet) {
    std::vector<int64_t> times;
    for (const Report& report : Reports(first, quiet))
        times.push_back(report.ns);
    return times;
}

std::optional<XProbe::Report> XProbe::Next(std::chrono::milliseconds timeout) {
    const int64_t end = MonotonicNs() + int64_t(timeout.count()) * 1000000;
    for (;;) {
        // Events already read into Xlib's queue are invisible to poll on the socket, so the queue
        // is emptied before waiting. Other events are dropped.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == damageEvent_ + XDamageNotify)
                return Report{
                    MonotonicNs(),
                    {event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height}};
        }
        // The wait is rounded up: 0.4 ms left becomes 1 ms, not a zero timeout that would spin.
        const int64_t left = end - MonotonicNs();
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left / 1000000) + 1) <= 0)
            return std::nullopt;
    }
}

} // namespace e2e
