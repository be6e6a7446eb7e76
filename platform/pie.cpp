// PieSlice, exact on the pixel grid.
//
// The disc of radius r is the set of pixels (dx, dy) with dx^2 + dy^2 <= r^2 + r, so that its
// widest row reaches exactly r pixels from the centre. A slice is the part of the disc inside
// the closed sector from start to end; each edge of the sector is a half-plane through the centre
// whose direction is a fixed integer vector per whole degree, so two slices that share an angle
// share the very same edge. Every row of a slice is at most two spans, found from the two
// half-planes by integer division. The outline is the slice's own border (its pixels with a
// 4-neighbour outside the slice), the fill the rest: fill and outline cannot leave a gap, and a
// slice of radius r - 1 lies inside the disc of radius r - 1, which never reaches the outline
// pixels of the circle of radius r.
#include "platform/graph_internal.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

struct Vec {
    int64_t x;
    int64_t y; // mathematical orientation: up is positive
};

constexpr int64_t kUnit = 1 << 20;

// The integer direction of a whole degree, exact on the axes and symmetric between quadrants.
Vec Direction(int degrees) {
    int a = ((degrees % 360) + 360) % 360;
    int quadrant = a / 90;
    int rest = a % 90;
    const double rad = rest * (3.14159265358979323846 / 180.0);
    int64_t c = std::llround(std::cos(rad) * kUnit);
    int64_t s = std::llround(std::sin(rad) * kUnit);
    if (rest == 0) {
        c = kUnit;
        s = 0;
    }
    switch (quadrant) {
    case 0:
        return {c, s};
    case 1:
        return {-s, c};
    case 2:
        return {-c, -s};
    default:
        return {s, -c};
    }
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

constexpr int kNone = 1; // empty half-line
constexpr int kAll = 2;  // every x
constexpr int kUpTo = 3; // x <= bound
constexpr int kFrom = 4; // x >= bound

struct HalfLine {
    int kind;
    int64_t bound;
};

// Row py of the half-plane { p : cross(u, p) >= 0 }, i.e. u.y * px <= u.x * py.
HalfLine RowOf(Vec u, int64_t py) {
    int64_t rhs = u.x * py;
    if (u.y > 0)
        return {kUpTo, FloorDiv(rhs, u.y)};
    if (u.y < 0)
        return {kFrom, CeilDiv(rhs, u.y)};
    return {rhs >= 0 ? kAll : kNone, 0};
}

struct Spans {
    int n = 0;
    int lo[8];
    int hi[8];
    void Add(int64_t a, int64_t b) {
        if (a <= b) {
            lo[n] = static_cast<int>(a);
            hi[n] = static_cast<int>(b);
            ++n;
        }
    }
};

// The half-line limited to the disc's row [-w, w].
Spans Clip(HalfLine h, int w) {
    Spans s;
    switch (h.kind) {
    case kAll:
        s.Add(-w, w);
        break;
    case kUpTo:
        s.Add(-w, h.bound < w ? h.bound : w);
        break;
    case kFrom:
        s.Add(h.bound > -w ? h.bound : -w, w);
        break;
    default:
        break;
    }
    return s;
}

Spans Intersect(const Spans& a, const Spans& b) {
    Spans out;
    for (int i = 0; i < a.n; ++i)
        for (int j = 0; j < b.n; ++j) {
            int lo = a.lo[i] > b.lo[j] ? a.lo[i] : b.lo[j];
            int hi = a.hi[i] < b.hi[j] ? a.hi[i] : b.hi[j];
            if (lo <= hi && out.n < 8)
                out.Add(lo, hi);
        }
    return out;
}

// Union of two single spans (each possibly empty), as sorted disjoint spans.
Spans Unite(const Spans& a, const Spans& b) {
    if (a.n == 0)
        return b;
    if (b.n == 0)
        return a;
    Spans out;
    int l1 = a.lo[0], h1 = a.hi[0], l2 = b.lo[0], h2 = b.hi[0];
    if (l2 < l1) {
        std::swap(l1, l2);
        std::swap(h1, h2);
    }
    if (l2 <= h1 + 1) {
        out.Add(l1, h1 > h2 ? h1 : h2);
    } else {
        out.Add(l1, h1);
        out.Add(l2, h2);
    }
    return out;
}

Spans Erode(const Spans& s) {
    Spans out;
    for (int i = 0; i < s.n; ++i)
        out.Add(s.lo[i] + 1, s.hi[i] - 1);
    return out;
}

struct Sector {
    bool full = false;
    bool convex = true; // sweep up to 180: both half-planes; above: either of them
    bool ray = false;   // sweep 0: only the start direction
    Vec start{};        // half-plane of the start edge
    Vec end{};          // half-plane of the end edge (the end direction negated)
    Vec forward{};      // for a ray: the half-plane ahead of the centre
};

class SliceRows {
  public:
    SliceRows(const Sector& sector, int r) : sector_(sector), r_(r) {}

    // The slice's spans in row dy (screen direction, down positive), relative to the centre.
    Spans Row(int dy) const {
        Spans none;
        if (dy < -r_ || dy > r_)
            return none;
        int w = HalfWidth(dy);
        Spans disc;
        disc.Add(-w, w);
        if (sector_.full)
            return disc;
        int64_t py = -dy;
        Spans a = Clip(RowOf(sector_.start, py), w);
        Spans b = Clip(RowOf(sector_.end, py), w);
        if (sector_.ray)
            return Intersect(Intersect(a, b), Clip(RowOf(sector_.forward, py), w));
        return sector_.convex ? Intersect(a, b) : Unite(a, b);
    }

  private:
    int HalfWidth(int dy) const {
        int64_t limit = int64_t(r_) * r_ + r_ - int64_t(dy) * dy;
        int64_t w = static_cast<int64_t>(std::sqrt(static_cast<double>(limit)));
        while (w * w > limit)
            --w;
        while ((w + 1) * (w + 1) <= limit)
            ++w;
        return static_cast<int>(w);
    }

    Sector sector_;
    int r_;
};

Sector MakeSector(int startAngle, int endAngle) {
    Sector s;
    int sweep = endAngle - startAngle;
    if (sweep >= 360) {
        s.full = true;
        return s;
    }
    sweep = ((sweep % 360) + 360) % 360; // an end before the start wraps once around
    Vec u = Direction(startAngle);
    Vec v = Direction(startAngle + sweep);
    s.start = u;
    s.end = {-v.x, -v.y};
    s.convex = sweep <= 180;
    s.ray = sweep == 0;
    s.forward = {u.y, -u.x};
    return s;
}

} // namespace

void PieSlice(int x, int y, int startAngle, int endAngle, int radius) {
    RequireGraphics();
    if (radius < 0)
        return;
    const GraphState& g = Graph();
    const uint8_t outline = g.color;
    const uint8_t fill = g.fillColor;
    SliceRows rows(MakeSector(startAngle, endAngle), radius);

    int top = -radius;
    int bottom = radius;
    if (y + top < 0)
        top = -y;
    if (y + bottom >= ScreenHeight)
        bottom = ScreenHeight - 1 - y;
    if (top > bottom)
        return;

    Spans above = rows.Row(top - 1);
    Spans here = rows.Row(top);
    for (int dy = top; dy <= bottom; ++dy) {
        Spans below = rows.Row(dy + 1);
        for (int i = 0; i < here.n; ++i)
            FillSpan(x + here.lo[i], x + here.hi[i], y + dy, outline);
        if (fill != outline) {
            Spans inner = Intersect(Intersect(Erode(here), above), below);
            for (int i = 0; i < inner.n; ++i)
                FillSpan(x + inner.lo[i], x + inner.hi[i], y + dy, fill);
        }
        above = here;
        here = below;
    }
}
