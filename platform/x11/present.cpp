// The picture in the window: the drawn rows that changed, scaled by our own code into an image of
// the picture's size on the screen and sent with XShmPutImage, each run of rows as one request;
// the shared image is not written again before the server has said it is done with it. Over a
// connection without shared memory (a remote display, a server without MIT-SHM) the image goes
// with XPutImage. The black around the picture is filled by the server.
#include "platform/changed_rows.h"
#include "platform/palette.h"
#include "platform/x11/state.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace x11 {

namespace {

Picture& P() {
    return S().picture;
}

int Shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

uint32_t Pixel(uint32_t rgb) {
    const Visual* visual = S().visual;
    return static_cast<uint32_t>((((rgb >> 16) & 255) << Shift(visual->red_mask)) |
                                 (((rgb >> 8) & 255) << Shift(visual->green_mask)) |
                                 ((rgb & 255) << Shift(visual->blue_mask)));
}

// An error of the attachment (a server on another machine) says that it cannot be shared.
int NoteAttachError(Display*, XErrorEvent*) {
    S().attachFailed = true;
    return 0;
}

// Waits for the server to be done with the shared image.
void WaitForPut() {
    Picture& p = P();
    if (!p.putPending)
        return;
    XEvent event;
    XIfEvent(
        S().display, &event,
        [](Display*, XEvent* e, XPointer) -> Bool { return e->type == P().completionEvent; },
        nullptr);
    p.putPending = false;
}

void FreeImage() {
    State& s = S();
    Picture& p = P();
    if (p.image == nullptr)
        return;
    WaitForPut();
    if (p.shared) {
        XShmDetach(s.display, &p.segment);
        XSync(s.display, False);
        shmdt(p.segment.shmaddr);
        p.image->data = nullptr;
    }
    XDestroyImage(p.image); // frees the data of an image of our own
    p.image = nullptr;
    p.shared = false;
}

bool MakeSharedImage(int width, int height) {
    State& s = S();
    Picture& p = P();
    if (!XShmQueryExtension(s.display))
        return false;
    p.image =
        XShmCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, nullptr,
                        &p.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (p.image == nullptr)
        GraphicsLost();
    const std::size_t bytes = static_cast<std::size_t>(p.image->bytes_per_line) * height;
    p.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (p.segment.shmid < 0) {
        XDestroyImage(p.image);
        p.image = nullptr;
        return false;
    }
    p.segment.shmaddr = static_cast<char*>(shmat(p.segment.shmid, nullptr, 0));
    // Marked for removal at once: it goes when both sides have let it go, also should the program
    // be killed.
    shmctl(p.segment.shmid, IPC_RMID, nullptr);
    if (p.segment.shmaddr == reinterpret_cast<char*>(-1)) {
        XDestroyImage(p.image);
        p.image = nullptr;
        GraphicsLost();
    }
    p.image->data = p.segment.shmaddr;
    p.segment.readOnly = True;
    XSync(s.display, False);
    s.attachFailed = false;
    auto* previous = XSetErrorHandler(NoteAttachError);
    XShmAttach(s.display, &p.segment);
    XSync(s.display, False);
    XSetErrorHandler(previous);
    if (s.attachFailed) {
        shmdt(p.segment.shmaddr);
        p.image->data = nullptr;
        XDestroyImage(p.image);
        p.image = nullptr;
        return false;
    }
    p.shared = true;
    return true;
}

void MakePlainImage(int width, int height) {
    State& s = S();
    Picture& p = P();
    const std::size_t pitch = static_cast<std::size_t>(width) * 4;
    auto* data = static_cast<char*>(std::malloc(std::max<std::size_t>(pitch * height, 4)));
    if (data == nullptr)
        GraphicsLost();
    p.image = XCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, data,
                           static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                           static_cast<int>(pitch));
    if (p.image == nullptr) {
        std::free(data);
        GraphicsLost();
    }
}

// Sends the image's rows top..bottom-1 (of the picture on the screen).
void Put(int top, int bottom, bool last) {
    State& s = S();
    Picture& p = P();
    if (bottom <= top)
        return;
    const auto width = static_cast<unsigned>(p.fit.width);
    const auto height = static_cast<unsigned>(bottom - top);
    if (p.shared) {
        XShmPutImage(s.display, s.window, p.gc, p.image, 0, top, p.fit.x, p.fit.y + top, width,
                     height, last ? True : False);
        p.putPending = p.putPending || last;
    } else {
        XPutImage(s.display, s.window, p.gc, p.image, 0, top, p.fit.x, p.fit.y + top, width,
                  height);
    }
}

// Makes the image fit the window's size now, painted whole from the frame.
void Refit() {
    State& s = S();
    Picture& p = P();
    const PictureScale fit = FitPicture(s.width, s.height);
    const bool sameSize =
        p.image != nullptr && fit.width == p.fit.width && fit.height == p.fit.height;
    p.fit = fit;
    if (!sameSize) {
        FreeImage();
        if (fit.width > 0 && fit.height > 0 && !MakeSharedImage(fit.width, fit.height))
            MakePlainImage(fit.width, fit.height);
        PictureScale atCorner = fit;
        atCorner.x = atCorner.y = 0;
        uint32_t colours[16];
        for (int i = 0; i < 16; ++i)
            colours[i] = Pixel(kPalette[i]);
        PrepareScaler(p.scaler, atCorner, colours);
    }
}

void PaintAll() {
    State& s = S();
    Picture& p = P();
    Refit();
    p.stale = false;
    // The black around the picture, from the server.
    XSetForeground(s.display, p.gc, p.black);
    const int right = p.fit.x + p.fit.width;
    const int bottom = p.fit.y + p.fit.height;
    XRectangle around[4] = {
        {0, 0, static_cast<unsigned short>(s.width), static_cast<unsigned short>(p.fit.y)},
        {0, static_cast<short>(bottom), static_cast<unsigned short>(s.width),
         static_cast<unsigned short>(std::max(s.height - bottom, 0))},
        {0, static_cast<short>(p.fit.y), static_cast<unsigned short>(p.fit.x),
         static_cast<unsigned short>(p.fit.height)},
        {static_cast<short>(right), static_cast<short>(p.fit.y),
         static_cast<unsigned short>(std::max(s.width - right, 0)),
         static_cast<unsigned short>(p.fit.height)},
    };
    XFillRectangles(s.display, s.window, p.gc, around, 4);
    if (p.image == nullptr)
        return;
    WaitForPut();
    ScaleRows(p.scaler, p.frame, 0, ScreenHeight - 1, reinterpret_cast<uint8_t*>(p.image->data),
              static_cast<std::size_t>(p.image->bytes_per_line));
    Put(0, p.fit.height, true);
    XFlush(s.display);
}

} // namespace

void StartPicture() {
    State& s = S();
    Picture& p = P();
    p.completionEvent =
        XShmQueryExtension(s.display) ? XShmGetEventBase(s.display) + ShmCompletion : -1;
    p.gc = XCreateGC(s.display, s.window, 0, nullptr);
    // Exposures of the image's own requests are not needed: the window is painted whole on one.
    XSetGraphicsExposures(s.display, p.gc, False);
    p.black = Pixel(0);
    std::memset(p.frame, 0, sizeof p.frame);
    p.stale = true;
}

void EndPicture() {
    State& s = S();
    Picture& p = P();
    FreeImage();
    if (p.gc != nullptr)
        XFreeGC(s.display, p.gc);
    p.gc = nullptr;
}

void PresentRows(const uint8_t* frame, const DrawnRows& drawn) {
    Picture& p = P();
    ChangedRows changed;
    TakeChangedRows(p.frame, frame, drawn, changed);
    // A new size of the window makes the picture stale, and its layout is made again with it.
    if (p.stale || p.image == nullptr) {
        PaintAll();
        NoteRowsSent();
        return;
    }
    if (!changed.Any())
        return;
    WaitForPut();
    auto* pixels = reinterpret_cast<uint8_t*>(p.image->data);
    const auto pitch = static_cast<std::size_t>(p.image->bytes_per_line);
    // Each run of changed rows is one request, the last of them reported done. Below the
    // picture's size a run can cover no row of the screen: it sends nothing, and the report
    // comes with the last run that does.
    int runs[ScreenHeight][2];
    int count = 0;
    for (int r = changed.first, end; NextRowRun(changed.row, r, changed.last, end); r = end + 1) {
        ScaleRows(p.scaler, p.frame, r, end, pixels, pitch);
        const int top = PictureRowTop(r, p.fit);
        const int bottom = PictureRowTop(end + 1, p.fit);
        if (bottom <= top)
            continue;
        runs[count][0] = top;
        runs[count][1] = bottom;
        ++count;
    }
    for (int i = 0; i < count; ++i)
        Put(runs[i][0], runs[i][1], i + 1 == count);
    XFlush(S().display);
    if (count > 0)
        NoteRowsSent();
}

void PaintIfStale() {
    if (P().stale)
        PaintAll();
}

void PictureEvent(const XEvent& event) {
    State& s = S();
    Picture& p = P();
    if (event.type == p.completionEvent && p.completionEvent >= 0) {
        p.putPending = false;
        return;
    }
    switch (event.type) {
    case Expose:
        if (event.xexpose.window == s.window)
            p.stale = true;
        break;
    case ConfigureNotify:
        // Painted whole after any change of the window's place, size or border: some window
        // managers clear it as they take it on, without an expose.
        if (event.xconfigure.window == s.window) {
            s.width = event.xconfigure.width;
            s.height = event.xconfigure.height;
            p.stale = true;
        }
        break;
    case MapNotify:
    case ReparentNotify:
        if (event.xany.window == s.window)
            p.stale = true;
        break;
    default:
        break;
    }
}

} // namespace x11
