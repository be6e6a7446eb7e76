// PieSlice, exact on the pixel grid.
//
// The disc of radius r is the set of pixels (dx, dy) with dx^2 + dy^2 <= r^2 + r, so that its
// widest row reaches exactly r pixels from the centre. A slice is the part of the disc inside
// the closed sector from start to end, together with its two radii; each edge of the sector is a
// half-plane through the centre whose direction is a fixed integer vector per whole degree, so
// two slices that share an angle share the very same edge and radius. A radius takes, at every
// step of its longer axis, the pixel nearest to it, so it stays within half a pixel of the
// sector and reaches the centre even where the sector, or the part of the disc it leaves out,
// is narrower than a pixel. Near the centre that pixel may lie a few degrees off the radius, but
// a slice of the same angles that starts 3 degrees earlier holds it: it lies on that slice's
// radius or inside its sector.
//
// The arc is the ring that the disc of r - 1 leaves out of the disc of r: a slice of radius
// r - 1 never touches the circle of radius r and leaves no pixel between itself and it. Every
// row of a slice is at most a few spans, found by integer division.
#include "platform/graph_internal.h"

#include <algorithm>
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

// A few spans of one row, sorted. Only the first n entries are ever read or copied.
struct Spans {
    int n = 0;
    int lo[8];
    int hi[8];
    Spans() = default;
    Spans(const Spans& o) : n(o.n) { Copy(o); }
    Spans& operator=(const Spans& o) {
        n = o.n;
        Copy(o);
        return *this;
    }
    void Copy(const Spans& o) {
        for (int i = 0; i < n; ++i) {
            lo[i] = o.lo[i];
            hi[i] = o.hi[i];
        }
    }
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

struct Sector {
    bool full = false;
    bool convex = true; // sweep up to 180: both half-planes; above: either of them
    bool ray = false;   // sweep 0: only the start direction
    Vec start{};        // half-plane of the start edge
    Vec end{};          // half-plane of the end edge (the end direction negated)
    Vec forward{};      // for a ray: the half-plane ahead of the centre
    Vec startRay{};     // direction of the start radius
    Vec endRay{};       // direction of the end radius
};

// Half-widths of the rows of the disc of radius r, row after row: each one starts from the
// last, so a whole disc costs no square root per row.
class DiscWidths {
  public:
    explicit DiscWidths(int64_t r) : r_(r), limit_(r * r + r) {}

    // Half-width of row dy, or -1 when the row misses the disc.
    int At(int dy) {
        if (r_ < 0)
            return -1;
        const int64_t limit = limit_ - int64_t(dy) * dy;
        if (limit < 0)
            return -1;
        if (w_ < 0)
            w_ = static_cast<int64_t>(std::sqrt(static_cast<double>(limit)));
        while (w_ * w_ > limit)
            --w_;
        while ((w_ + 1) * (w_ + 1) <= limit)
            ++w_;
        return static_cast<int>(w_);
    }

  private:
    int64_t r_;
    int64_t limit_;
    int64_t w_ = -1;
};

// Row py of the radius in direction u drawn as a line from the centre: at every step of its
// longer axis the pixel nearest to it (both at a tie), i.e. |cross(u, p)| <= max(|u.x|, |u.y|) / 2
// with p not behind the centre along that axis.
void AddRadius(Spans& s, Vec u, int64_t py, int w) {
    const int64_t ax = u.x < 0 ? -u.x : u.x;
    const int64_t ay = u.y < 0 ? -u.y : u.y;
    const bool xMajor = ax >= ay;
    const int64_t m = xMajor ? ax : ay;
    int64_t lo = -w, hi = w;
    if (u.y == 0) {
        if (2 * ax * (py < 0 ? -py : py) > m)
            return;
    } else {
        // -m <= 2 (u.x py - u.y px) <= m, solved for px.
        int64_t a = 2 * u.x * py - m, b = 2 * u.x * py + m, d = 2 * u.y;
        if (d < 0) {
            a = -a;
            b = -b;
            d = -d;
            std::swap(a, b);
        }
        lo = std::max(lo, CeilDiv(a, d));
        hi = std::min(hi, FloorDiv(b, d));
    }
    if (xMajor) {
        if (u.x > 0)
            lo = std::max<int64_t>(lo, 0);
        else
            hi = std::min<int64_t>(hi, 0);
    } else if ((u.y > 0 && py < 0) || (u.y < 0 && py > 0)) {
        return;
    }
    s.Add(lo, hi);
}

// One row of a slice: the spans of the fill, and those of the outline, drawn over the fill.
struct SliceRow {
    Spans fill;
    Spans outline;
};

class SliceRows {
  public:
    SliceRows(const Sector& sector, int r) : sector_(sector), outer_(r), inner_(int64_t(r) - 1) {}

    // Row dy (screen direction, down positive), relative to the centre; rows in order.
    SliceRow Row(int dy) {
        SliceRow row;
        const int w = outer_.At(dy);
        if (w < 0)
            return row;
        const int inner = inner_.At(dy);
        Spans inside;
        if (sector_.full) {
            inside.Add(-w, w);
        } else {
            const int64_t py = -dy;
            Spans a = Clip(RowOf(sector_.start, py), w);
            Spans b = Clip(RowOf(sector_.end, py), w);
            if (sector_.ray)
                inside = Intersect(Intersect(a, b), Clip(RowOf(sector_.forward, py), w));
            else
                inside = sector_.convex ? Intersect(a, b) : Unite(a, b);
        }
        // The sector inside the disc of r - 1 is fill, the rest of it arc.
        for (int i = 0; i < inside.n; ++i) {
            const int lo = inside.lo[i], hi = inside.hi[i];
            row.fill.Add(std::max(lo, -inner), std::min(hi, inner));
            row.outline.Add(lo, std::min(hi, -inner - 1));
            row.outline.Add(std::max(lo, inner + 1), hi);
        }
        if (!sector_.full) {
            AddRadius(row.outline, sector_.startRay, -dy, w);
            AddRadius(row.outline, sector_.endRay, -dy, w);
        }
        return row;
    }

  private:
    Sector sector_;
    DiscWidths outer_;
    DiscWidths inner_;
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
    s.startRay = u;
    s.endRay = v;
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

    for (int dy = top; dy <= bottom; ++dy) {
        const SliceRow row = rows.Row(dy);
        for (int i = 0; i < row.fill.n; ++i)
            FillSpan(x + row.fill.lo[i], x + row.fill.hi[i], y + dy, fill);
        for (int i = 0; i < row.outline.n; ++i)
            FillSpan(x + row.outline.lo[i], x + row.outline.hi[i], y + dy, outline);
    }
}
