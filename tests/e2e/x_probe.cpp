#include "tests/e2e/x_probe.h"

#include "tests/e2e/failure.h"

#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>
#include <X11/extensions/xtestproto.h>
#include <X11/keysym.h>
#include <poll.h>

#include <ctime>

namespace e2e {

int64_t MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

// The X library drops events of extensions it has no converter for: a damage report only needs
// to arrive.
Bool DamageToEvent(Display* display, XEvent* event, xEvent* wire) {
    event->xany.type = wire->u.u.type & 0x7f;
    event->xany.serial = _XSetLastRequestRead(display, reinterpret_cast<xGenericReply*>(wire));
    event->xany.send_event = (wire->u.u.type & 0x80) != 0;
    event->xany.display = display;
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
    XESetWireToEvent(display_, damageEvent_ + XDamageNotify, DamageToEvent);
}

XProbe::~XProbe() {
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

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
    XFlush(display_);
}

void XProbe::Watch(const std::string& window) {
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
    req->level = XDamageReportRawRectangles;
    UnlockDisplay(dpy);
    SyncHandle();
    XSync(display_, False);
    // What was drawn before does not count.
    XEvent event;
    while (XPending(display_) > 0)
        XNextEvent(display_, &event);
}

std::vector<int64_t> XProbe::Damage(std::chrono::milliseconds first,
                                    std::chrono::milliseconds quiet) {
    std::vector<int64_t> times;
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == damageEvent_ + XDamageNotify)
                times.push_back(MonotonicNs());
        }
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        const auto wait = times.empty() ? first : quiet;
        if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0)
            return times;
    }
}

} // namespace e2e
