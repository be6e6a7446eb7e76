// The least an X11 client can do to show what odhad shows: a full-screen window, and on every key
// press the picture rows that key changes (from odhad_key_rows), scaled into an MIT-SHM image and
// sent with XShmPutImage, one request per run of rows. It hears the key releases too, as every
// client must that tells a held key's repeats (presses of a key that is down) from new presses.
// The window's figures are measured against it (bench_against_minimal).
//     minimal_xlib <key-rows file>
// Prints "first-present-ns <CLOCK_MONOTONIC>" on stderr once its first frame is on the screen.
#include "bench/key_rows.h"
#include "platform/palette.h"
#include "platform/scale.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

Display* display = nullptr;
Window window = 0;
GC gc = nullptr;
XImage* image = nullptr;
XShmSegmentInfo segment{};
int completionType = 0;
// Set by Put and cleared when a completion event is read, either in WaitForPut or in the loop of
// main.
bool putPending = false;
// The picture at its own size, key_rows::kWidth bytes a row, before scaling. ShowKey keeps it up
// to date, so a later Expose repaints the current picture and not the first one.
std::vector<uint8_t> frame;
PictureScaler scaler;
int width = 0;
int height = 0;
bool shownOnce = false;

long long Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The segment is not written while the server may still read it.
void WaitForPut() {
    while (putPending) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == completionType)
            putPending = false;
    }
}

// The same x and y serve as source and destination because the image is as large as the window.
// The last argument, True, asks the server for the completion event that WaitForPut waits for;
// with False that wait would not end.
void Put(int x, int y, int w, int h) {
    XShmPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), True);
    putPending = true;
}

// The number of zero bits below a channel's mask: 0xff0000 gives 16, 0xff gives 0. The test for a
// zero mask keeps the loop from running forever.
int Shift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Turns the 16 palette entries from 0xRRGGBB into the pixel layout of the visual, so that scaling
// can write finished pixels. Each channel is moved as a full 8-bit value: with a red mask of
// 0xff0000, red 170 becomes 170 << 16.
void Prepare(Visual* visual) {
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = kPalette[i];
        colours[i] = static_cast<uint32_t>(((rgb >> 16) & 255) << Shift(visual->red_mask) |
                                           ((rgb >> 8) & 255) << Shift(visual->green_mask) |
                                           (rgb & 255) << Shift(visual->blue_mask));
    }
    PrepareScaler(scaler, FitPicture(width, height), colours);
}

void PaintAll() {
    WaitForPut();
    ScaleAll(scaler, frame.data(), reinterpret_cast<uint8_t*>(image->data),
             static_cast<std::size_t>(image->bytes_per_line), width, height, 0);
    Put(0, 0, width, height);
    if (!shownOnce) {
        // The time is taken after the completion event, so it includes the server's work on the
        // image and not just the sending of the request.
        WaitForPut();
        std::fprintf(stderr, "first-present-ns %lld\n", Now());
        std::fflush(stderr);
        shownOnce = true;
    }
}

void ShowKey(const std::vector<key_rows::Row>& rows) {
    WaitForPut();
    for (const key_rows::Row& row : rows)
        std::memcpy(&frame[static_cast<std::size_t>(row.y) * key_rows::kWidth], row.pixels.data(),
                    key_rows::kWidth);
    const PictureScale& fit = scaler.fit;
    // Groups neighbouring entries whose y values follow each other. Rows 10, 11, 12 and 20 give
    // two puts, one for 10 to 12 and one for 20.
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i;
        while (end + 1 < rows.size() && rows[end + 1].y == rows[end].y + 1)
            ++end;
        ScaleRows(scaler, frame.data(), rows[i].y, rows[end].y,
                  reinterpret_cast<uint8_t*>(image->data),
                  static_cast<std::size_t>(image->bytes_per_line));
        // The height is the distance from the top of the run's first row to the top of the row
        // after its last. It therefore covers every screen line of the run even if the scale gives
        // rows different heights.
        const int top = PictureRowTop(rows[i].y, fit);
        Put(fit.x, fit.y + top, fit.width, PictureRowTop(rows[end].y + 1, fit) - top);
        i = end + 1;
    }
    // Xlib buffers requests; this sends them now, without waiting for an answer.
    XFlush(display);
}

} // namespace

int main(int argc, char** argv) {
    key_rows::File rows;
    if (argc < 2 || !key_rows::Read(argv[1], rows)) {
        std::fprintf(stderr, "usage: %s <key-rows file>\n", argv[0]);
        return 2;
    }
    frame = rows.first;
    display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display))
        return 1;
    const int screen = DefaultScreen(display);
    width = DisplayWidth(display, screen);
    height = DisplayHeight(display, screen);
    window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XStoreName(display, window, "Minimal");
    // A long, because Xlib takes property data of format 32 as an array of longs, whatever the
    // size of a long is.
    long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    // Set before XMapWindow, since a window manager reads the wanted initial state from this
    // property when the window is mapped.
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&fullScreen), 1);
    // Selected before mapping, so that the first Expose, which triggers the first PaintAll, is not
    // missed.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | ExposureMask);
    gc = XCreateGC(display, window, 0, nullptr);
    Visual* visual = DefaultVisual(display, screen);
    image = XShmCreateImage(display, visual, static_cast<unsigned>(DefaultDepth(display, screen)),
                            ZPixmap, nullptr, &segment, static_cast<unsigned>(width),
                            static_cast<unsigned>(height));
    // The size comes from bytes_per_line, which Xlib has worked out with the row padding, so the
    // segment can only be made after the image.
    segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                           IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    // Waits until the server has handled the attach. The segment is marked for removal next, and
    // it must be attached on both sides by then; after that it disappears once the last process
    // detaches.
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    completionType = XShmGetEventBase(display) + ShmCompletion;
    Prepare(visual);
    XMapWindow(display, window);
    std::size_t next = 0;
    // One flag per keycode, set on a press and cleared on the release. A press whose flag is still
    // set does not advance to the next entry of rows.keys.
    bool down[256] = {};
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == completionType) {
            putPending = false;
        } else if (event.type == Expose && event.xexpose.count == 0) {
            // A count of 0 marks the last Expose of a series, so a series costs one full repaint.
            PaintAll();
        } else if (event.type == KeyRelease) {
            down[event.xkey.keycode & 255] = false;
        } else if (event.type == KeyPress && !down[event.xkey.keycode & 255] &&
                   next < rows.keys.size()) {
            down[event.xkey.keycode & 255] = true;
            ShowKey(rows.keys[next++]);
        }
    }
}
