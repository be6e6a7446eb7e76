// The picture on the surface: the drawn rows that changed, scaled by our own code into a
// shared-memory buffer (wl_shm) of the size the last configure asked for times the buffer scale,
// only those rows damaged. At least two buffers take turns, so that one is written while the
// compositor may still read the other, and each is brought up to date by the rows it lacks. When
// frames come faster than the output shows them, a frame callback holds the next commit back
// until the compositor has shown the last one: what is drawn meanwhile goes with the next.
#include "platform/changed_rows.h"
#include "platform/palette.h"
#include "platform/wayland/state.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace wayland {

namespace {

// Two take turns; a third where the compositor holds both (it may keep the shown one until the
// next is shown).
constexpr std::size_t kMostBuffers = 3;

Picture& P() {
    return S().picture;
}

void FreeBuffer(Buffer& b) {
    if (b.buffer != nullptr)
        wl_buffer_destroy(b.buffer);
    if (b.pixels != nullptr)
        munmap(b.pixels, b.bytes);
    b = Buffer{};
}

void FreeBuffers() {
    for (Buffer& b : P().buffers)
        FreeBuffer(b);
    P().buffers.clear();
}

void Released(void* data, wl_buffer*) {
    // The vector is reserved for all of them, so the pointer stays.
    static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener kBufferListener = {Released};

// A new buffer of the picture's size; an allocation that fails ends the program with its line.
Buffer& NewBuffer() {
    Picture& p = P();
    const int stride = p.width * 4;
    Buffer b;
    b.bytes = static_cast<std::size_t>(stride) * p.height;
    const int fd = memfd_create("odhad", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(b.bytes)) != 0) {
        if (fd >= 0)
            close(fd);
        GraphicsLost();
    }
    void* pixels = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        GraphicsLost();
    }
    b.pixels = static_cast<uint8_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(S().shm, fd, static_cast<int32_t>(b.bytes));
    b.buffer =
        wl_shm_pool_create_buffer(pool, 0, p.width, p.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    p.buffers.push_back(std::move(b));
    Buffer& added = p.buffers.back();
    wl_buffer_add_listener(added.buffer, &kBufferListener, &added);
    return added;
}

// A buffer the compositor does not read now.
Buffer* FreeOne() {
    Picture& p = P();
    for (Buffer& b : p.buffers)
        if (!b.busy)
            return &b;
    if (p.buffers.size() < kMostBuffers)
        return &NewBuffer();
    return nullptr;
}

// Buffers of the size the configure asked for at the scale now; the old ones go.
void Resize() {
    Picture& p = P();
    const Surface& w = S().surface;
    FreeBuffers();
    p.buffers.reserve(kMostBuffers);
    p.width = w.width * w.scale;
    p.height = w.height * w.scale;
    PrepareScaler(p.scaler, FitPicture(p.width, p.height), kPalette);
    p.wholeDue = true;
}

// The time between two frames of the output the surface is on (60 Hz where it does not say).
int64_t RefreshNs() {
    int refresh = 0;
    for (const Output& o : S().outputs)
        if (o.entered && o.refresh > 0)
            refresh = std::max(refresh, o.refresh);
    if (refresh <= 0)
        refresh = 60000;
    return int64_t(1000000000000) / refresh;
}

void FrameDone(void*, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    P().frameCallback = nullptr;
}
const wl_callback_listener kFrameListener = {FrameDone};

// Brings a buffer up to the frame: the rows that changed since it was painted last, or all of it.
void Paint(Buffer& b, bool whole) {
    Picture& p = P();
    const auto pitch = static_cast<std::size_t>(p.width) * 4;
    if (whole || b.fresh) {
        ScaleAll(p.scaler, p.frame, b.pixels, pitch, p.width, p.height, kPalette[0]);
        std::fill(std::begin(b.stale), std::end(b.stale), false);
        b.fresh = false;
        return;
    }
    for (int r = 0, end; NextRowRun(b.stale, r, ScreenHeight - 1, end); r = end + 1) {
        ScaleRows(p.scaler, p.frame, r, end, b.pixels, pitch);
        std::fill(b.stale + r, b.stale + end + 1, false);
    }
}

} // namespace

void PresentRows(const uint8_t* frame, const DrawnRows& drawn) {
    Picture& p = P();
    ChangedRows changed;
    TakeChangedRows(p.frame, frame, drawn, changed);
    for (int y = changed.first; y <= changed.last; ++y)
        if (changed.row[y]) {
            p.due[y] = true;
            p.anyDue = true;
            for (Buffer& b : p.buffers)
                b.stale[y] = true;
        }
    CommitIfDue();
}

void CommitIfDue() {
    State& s = S();
    Picture& p = P();
    Surface& w = s.surface;
    if (!w.configured || s.gone)
        return;
    const bool newSize =
        w.resized || p.width != w.width * w.scale || p.height != w.height * w.scale;
    // A new size is shown at once: the configure that asked for it is answered by this commit.
    if (!newSize && !p.wholeDue && (!p.anyDue || p.frameCallback != nullptr)) {
        // A configure answered without a new picture still wants its commit.
        if (w.ackDue && p.committed)
            wl_surface_commit(w.surface);
        w.ackDue = false;
        return;
    }
    if (newSize)
        Resize();
    w.resized = false;
    w.ackDue = false;
    Buffer* b = FreeOne();
    if (b == nullptr)
        return; // the compositor gives one back soon, and the pump commits then
    const bool whole = p.wholeDue;
    Paint(*b, whole);
    wl_surface_attach(w.surface, b->buffer, 0, 0);
    if (whole) {
        // A change of scale always brings a whole picture; the surface keeps the scale after.
        wl_surface_set_buffer_scale(w.surface, w.scale);
        wl_surface_damage_buffer(w.surface, 0, 0, p.width, p.height);
        // The whole surface is opaque: nothing behind it needs drawing.
        wl_region* opaque = wl_compositor_create_region(s.compositor);
        wl_region_add(opaque, 0, 0, w.width, w.height);
        wl_surface_set_opaque_region(w.surface, opaque);
        wl_region_destroy(opaque);
    } else {
        const PictureScale& fit = p.scaler.fit;
        for (int r = 0, end; NextRowRun(p.due, r, ScreenHeight - 1, end); r = end + 1) {
            const int top = PictureRowTop(r, fit);
            const int bottom = PictureRowTop(end + 1, fit);
            if (bottom > top)
                wl_surface_damage_buffer(w.surface, fit.x, fit.y + top, fit.width, bottom - top);
        }
    }
    std::fill(std::begin(p.due), std::end(p.due), false);
    p.anyDue = false;
    p.wholeDue = false;
    b->busy = true;
    // Frames that come faster than the output shows them wait for the compositor's word that it
    // showed the last one (a frame callback). Frames that come slower, a key's at a time, need
    // no word and are spared the wake-up for it, which costs a third of such a frame's CPU.
    const int64_t now = NowNs();
    if (p.frameCallback == nullptr && p.lastCommit != 0 && now - p.lastCommit < RefreshNs()) {
        p.frameCallback = wl_surface_frame(w.surface);
        wl_callback_add_listener(p.frameCallback, &kFrameListener, nullptr);
    }
    p.lastCommit = now;
    wl_surface_commit(w.surface);
    p.committed = true;
}

void EndPicture() {
    Picture& p = P();
    if (p.frameCallback != nullptr)
        wl_callback_destroy(p.frameCallback);
    p.frameCallback = nullptr;
    FreeBuffers();
}

} // namespace wayland
