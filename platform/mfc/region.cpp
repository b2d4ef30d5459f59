/*
 * Builds pixel regions and answers questions about them. A region is a list of bands from top to
 * bottom, each a run of rows sharing one list of spans. Rectangles, polygons and combinations are
 * all reduced to that form, with equal neighbouring bands merged and empty rows left out, so the
 * point tests can use binary search and the kind can be read off the band and span counts. A
 * separate flag tells a created but empty region from none at all.
 */
#include "mfc/region.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace mfc {

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The range is tested before the
// cast because converting an out-of-range double is undefined; on failure out keeps its old value.
bool ToCoordinate(double v, LONG& out) {
    if (!std::isfinite(v)) return false;
    const double r = std::round(v);
    if (r < static_cast<double>(INT32_MIN) || r > static_cast<double>(INT32_MAX)) return false;
    out = static_cast<LONG>(r);
    return true;
}

namespace {

// Spans of pixels x0 .. x1 - 1, sorted, disjoint and not touching.
template <class Span> std::vector<Span> normalise(std::vector<Span> s) {
    std::sort(s.begin(), s.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
    std::vector<Span> out;
    for (const Span& x : s) {
        if (x.x1 <= x.x0) continue;
        // Touching counts as overlapping: 0..3 and 3..5 become 0..5. The max keeps a long span
        // from being cut short by one nested inside it.
        if (!out.empty() && x.x0 <= out.back().x1) out.back().x1 = std::max(out.back().x1, x.x1);
        else out.push_back(x);
    }
    return out;
}

// Finds the first span starting beyond x; only the one before it can hold x, which relies on the
// spans being sorted and disjoint.
bool inSpans(const auto& spans, LONG x) {
    auto it = std::upper_bound(spans.begin(), spans.end(), x, [](LONG v, const auto& s) { return v < s.x0; });
    return it != spans.begin() && x < std::prev(it)->x1;
}

bool keep(int mode, bool a, bool b) {
    switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
    }
}

} // namespace

// Rows must arrive in rising y. A row equal to the band directly above only lengthens that band,
// and an empty row leaves a gap.
void CRgn::addRow(LONG y, std::vector<Span> spans) {
    if (spans.empty()) return;
    if (!bands_.empty() && bands_.back().y1 == y && bands_.back().spans == spans) {
        ++bands_.back().y1;
        return;
    }
    bands_.push_back({y, y + 1, std::move(spans)});
}

BOOL CRgn::CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom) {
    bands_.clear();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // A rectangle of no width or height stores no band but still counts as created, so its kind is
    // NULLREGION.
    if (left < right && top < bottom) bands_.push_back({top, bottom, {{left, right}}});
    created_ = true;
    return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int) {
    bands_.clear();
    created_ = false;
    if (!points || count < 3) return FALSE;
    LONG minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Widened first, since the difference of two 32-bit values can overflow.
    if (static_cast<long long>(maxY) - minY > kMaxRows) return FALSE;
    std::vector<double> xs;
    for (long long y = minY; y < maxY; ++y) {
        // Sampling at row centres means no integer vertex lies on the scan line, so each row meets
        // an even number of edges.
        const double yc = static_cast<double>(y) + 0.5;
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& p = points[i];
            const POINT& q = points[(i + 1) % count];
            // Skips edges that don't cross this row, horizontal ones included, so the division
            // below never has a zero divisor.
            if ((p.y < yc) == (q.y < yc)) continue;
            const double t = (yc - p.y) / (static_cast<double>(q.y) - p.y);
            xs.push_back(p.x + t * (static_cast<double>(q.x) - p.x));
        }
        std::sort(xs.begin(), xs.end());
        std::vector<Span> spans;
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            // Pixels whose centre x + 0.5 lies strictly between the crossings.
            const double lo = std::floor(xs[k] - 0.5) + 1, hi = std::ceil(xs[k + 1] - 0.5) - 1;
            if (lo <= hi) spans.push_back({static_cast<LONG>(lo), static_cast<LONG>(hi + 1)});
        }
        addRow(static_cast<LONG>(y), normalise(std::move(spans)));
    }
    created_ = true;
    return TRUE;
}

BOOL CRgn::CreatePolygonRgn(const double* xy, int count, int fillMode) {
    bands_.clear();
    created_ = false;
    if (!xy || count < 3) return FALSE;
    std::vector<POINT> pts(static_cast<std::size_t>(count));
    // Vertices are rounded to whole pixels before the scan, and one bad value leaves the object
    // without a region.
    for (int i = 0; i < count; ++i)
        if (!ToCoordinate(xy[2 * i], pts[i].x) || !ToCoordinate(xy[2 * i + 1], pts[i].y)) return FALSE;
    return CreatePolygonRgn(pts.data(), count, fillMode);
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    // A refused call leaves this region as it was, unlike a failed polygon creation.
    if (!a || !a->created_ || (mode != RGN_COPY && (!b || !b->created_))) return RGN_ERROR;
    if (mode == RGN_COPY) {
        std::vector<Band> copy = a->bands_;
        bands_ = std::move(copy);
        created_ = true;
        return Kind();
    }
    // Every band edge of either operand is a cut, so within a strip between neighbouring cuts
    // neither operand changes and testing its top row is enough.
    std::vector<LONG> ys;
    for (const CRgn* r : {a, b})
        for (const Band& band : r->bands_) {
            ys.push_back(band.y0);
            ys.push_back(band.y1);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    auto spansAt = [](const CRgn* r, LONG y) -> const std::vector<Span>* {
        for (const Band& band : r->bands_)
            if (y >= band.y0 && y < band.y1) return &band.spans;
        return nullptr;
    };
    // Built apart from bands_ because a or b may be this very object.
    std::vector<Band> out;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const std::vector<Span>* sa = spansAt(a, ys[i]);
        const std::vector<Span>* sb = spansAt(b, ys[i]);
        std::vector<LONG> xs;
        for (const auto* s : {sa, sb})
            if (s)
                for (const Span& sp : *s) {
                    xs.push_back(sp.x0);
                    xs.push_back(sp.x1);
                }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<Span> spans;
        // The same cutting along x: 0..10 XOR 5..15 has cuts 0, 5, 10, 15 and keeps 0..5 and
        // 10..15.
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            const bool inA = sa && inSpans(*sa, xs[k]), inB = sb && inSpans(*sb, xs[k]);
            if (keep(mode, inA, inB)) spans.push_back({xs[k], xs[k + 1]});
        }
        spans = normalise(std::move(spans));
        if (spans.empty()) continue;
        // The y1 test stops equal bands from merging across an empty strip skipped above.
        if (!out.empty() && out.back().y1 == ys[i] && out.back().spans == spans) out.back().y1 = ys[i + 1];
        else out.push_back({ys[i], ys[i + 1], std::move(spans)});
    }
    bands_ = std::move(out);
    created_ = true;
    return Kind();
}

int CRgn::Kind() const {
    if (!created_) return RGN_ERROR;
    if (bands_.empty()) return NULLREGION;
    // One band with one span is a plain rectangle, however it was made; this depends on equal
    // adjacent bands having been merged.
    return bands_.size() == 1 && bands_[0].spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::PtInRegion(LONG x, LONG y) const {
    auto it = std::upper_bound(bands_.begin(), bands_.end(), y, [](LONG v, const Band& b) { return v < b.y0; });
    if (it == bands_.begin()) return FALSE;
    const Band& band = *std::prev(it);
    return y < band.y1 && inSpans(band.spans, x);
}

BOOL CRgn::PtInRegion(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return FALSE;
    // Floor, not a bare cast, which would truncate towards zero and put -0.5 in pixel 0 instead of
    // -1.
    const double fx = std::floor(x), fy = std::floor(y);
    if (fx < INT32_MIN || fx > INT32_MAX || fy < INT32_MIN || fy > INT32_MAX) return FALSE;
    return PtInRegion(static_cast<LONG>(fx), static_cast<LONG>(fy));
}

int CRgn::GetRgnBox(LPRECT box) const {
    if (!box) return RGN_ERROR;
    *box = RECT{};
    // The box stays all zero here; the returned kind tells an empty region from a missing one.
    if (bands_.empty()) return Kind();
    LONG l = bands_[0].spans.front().x0, r = bands_[0].spans.back().x1;
    // Left and right need every band, while top and bottom come from the first and last because
    // bands are in order. No stored band has an empty span list, so front and back exist.
    for (const Band& b : bands_) {
        l = std::min(l, b.spans.front().x0);
        r = std::max(r, b.spans.back().x1);
    }
    *box = RECT{l, bands_.front().y0, r, bands_.back().y1};
    return Kind();
}

// Answers whether there was a region to drop, so a second call gives false.
BOOL CRgn::DeleteObject() {
    const bool had = created_;
    bands_.clear();
    created_ = false;
    return had;
}

} // namespace mfc
