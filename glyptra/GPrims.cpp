/*
 * Builds, copies, stores and measures the display primitives, and holds the helpers that turn
 * vertex arrays into device regions and inside tests. Drawing is left to CGlyptra: each Put here
 * passes the primitive on by its own type. DoSerialize runs both ways, so its store and load
 * branches must keep the same field order; the classes derived from CGO write their own schema
 * number, then the whole CGO record, then their fields. CGPolygon stands outside that hierarchy
 * and owns copies of its points and styles.
 */
#include "glyptra/GPrims.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace mfc;

namespace {
constexpr UINT kPointBytes = 28;

// A point count read from the archive, refused beyond the bytes left.
int ReadPointCount(CArchive& ar) {
    // The sign is tested before the cast to unsigned, and the 64-bit product cannot wrap. With 280
    // bytes left a count of 10 passes and 11 throws, before the caller allocates room for the
    // points.
    int n = 0;
    ar >> n;
    if (n < 0 || static_cast<ULONGLONG>(n) * kPointBytes > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    return n;
}

CGVector Normalized(CGPoint p) {
    p.Normalize();
    return {p.x, p.y, p.z};
}
} // namespace

// Each vertex is copied before the matrix is applied, so the caller's points stay as they are. One
// vertex that ToDevice refuses ends the call before the region is created. The count must not be
// negative, as it sizes the array. ALTERNATE fills by the even-odd rule, so areas that a
// self-crossing outline covers twice lie outside the region.
bool DevicePolygon(CRgn& region, const CGPoint* points, int count, const CGMatrix& m) {
    std::vector<POINT> device(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        CGPoint p = points[i];
        p *= m;
        if (!ToDevice(p, device[static_cast<std::size_t>(i)])) return false;
    }
    return region.CreatePolygonRgn(device.data(), count, ALTERNATE);
}

// Follows a ray from p towards larger x and flips the result between 0 and 2 at each edge it
// crosses; a boundary hit returns 1 at once. For the square (0,0), (4,0), (4,4), (0,4), p = (1,2)
// and tolerance 0, the right edge gives xi = 4 and flips to 2, the left gives xi = 0 and does not
// count, so the answer is 2.
int PointInPolygonXY(const CGPoint* points, int count, CGPoint& p, double tolerance) {
    int result = 0;
    if (count <= 0) return 0;
    for (int i = 1; i <= count; ++i) {
        CGPoint a = points[i - 1], b = points[i % count];
        // Horizontal edges serve only the boundary test; handling them here also keeps the divisor
        // b.y - a.y below from being zero.
        if (a.y == b.y) {
            if (std::fabs(p.y - a.y) <= tolerance && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x)) return 1;
            continue;
        }
        if (tolerance > 0 && p.PntInLine(a, b, tolerance, nullptr)) return 1;
        // The lower end is left out and the upper one taken in, so a ray through a vertex where
        // the outline passes from below to above is counted once, not twice.
        if (std::min(a.y, b.y) < p.y && p.y <= std::max(a.y, b.y)) {
            const double xi = (p.y - a.y) / (b.y - a.y) * (b.x - a.x) + a.x;
            if (p.x == xi) return 1;
            if (p.x < xi) result = result == 0 ? 2 : 0;
        }
    }
    return result;
}

// --- graphic objects ------------------------------------------------------------------

CGRect CGO::DefaultBox() { return CGRect(DBL_MAX, DBL_MIN, DBL_MIN, DBL_MAX, DBL_MIN, DBL_MAX); }

CGO::CGO(unsigned id, int level, const CGRect& box) : id_(id), level_(level), box_(box) {
    selected_ = 0;
    box_.SetValid(0);
}

void CGO::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar << id_ << level_ << selected_;
    } else {
        UINT id = 0;
        ar >> id >> level_ >> selected_;
        id_ = id;
    }
    box_.DoSerialize(ar);
}

// A box from 0 to 2 on each axis gives the centre (1, 1, 1) and a radius of about 1.73.
CGSphere CGO::CalcBoundSphere() const {
    const CGPoint c((box_.right - box_.left) * 0.5 + box_.left, (box_.top - box_.bottom) * 0.5 + box_.bottom,
                    (box_.near_ - box_.far_) * 0.5 + box_.far_);
    return CGSphere(c, c.DistTo(CGPoint(box_.left, box_.top, box_.far_)));
}

// Create writes elements 0 and 1 without a check, so the vector must hold at least two points from
// construction on.
CGOLine::CGOLine() : points_(2) {}

CGOLine::CGOLine(CGPoint a, CGPoint b, const CGColor& color, unsigned id) : CGOLine() { Create(a, b, color, id); }

void CGOLine::Create(CGPoint a, CGPoint b, const CGColor& color, unsigned id) {
    points_[0] = a;
    points_[1] = b;
    color_ = color;
    SetID(id);
}

CGPoint CGOLine::GetPoint(int i) const {
    return i >= 0 && i < static_cast<int>(points_.size()) ? points_[static_cast<std::size_t>(i)] : CGPoint();
}

void CGOLine::Put(CGlyptra* g) { g->Put(*this); }

void CGOLine::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    CGO::DoSerialize(ar);
    color_.DoSerialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int>(points_.size());
        for (CGPoint& p : points_) p.DoSerialize(ar);
        return;
    }
    // The points are read into a local vector, so an exception among them leaves the old points in
    // place, though the CGO part and the colour are already replaced by then.
    std::vector<CGPoint> in(static_cast<std::size_t>(ReadPointCount(ar)));
    for (CGPoint& p : in) p.DoSerialize(ar);
    // Points 0 and 1 are always there.
    if (in.size() < 2) in.resize(2);
    points_ = std::move(in);
}

void CGNode::Create(CGPoint p, const CGColor& color, unsigned id) {
    point_ = p;
    color_ = color;
    SetID(id);
    size_ = 4;
}

void CGNode::Create(CGPoint p, unsigned id) { Create(p, CGColor(0.0f, 1.0f, 0.0f, 0.0f), id); }

void CGNode::Put(CGlyptra* g) { g->Put(*this); }

void CGNode::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    CGO::DoSerialize(ar);
    color_.DoSerialize(ar);
    point_.DoSerialize(ar);
    if (ar.IsStoring()) ar << size_;
    else ar >> size_;
}

CGTriangle::CGTriangle() : p_{CGPoint(1, 0, 0), CGPoint(0, 1, 0), CGPoint(0, 0, 1)} {}

CGTriangle::CGTriangle(const CGTriangle& o) : CGTriangle() {
    for (int i = 0; i < 3; ++i) p_[i] = o.p_[i];
    SetID(o.GetID());
    color_ = o.color_;
}

CGTriangle& CGTriangle::operator=(const CGTriangle& o) {
    for (int i = 0; i < 3; ++i) p_[i] = o.p_[i];
    color_ = o.color_;
    return *this;
}

void CGTriangle::Create(CGPoint a, CGPoint b, CGPoint c) {
    p_[0] = a;
    p_[1] = b;
    p_[2] = c;
}

void CGTriangle::Create(CGPoint a, CGPoint b, CGPoint c, unsigned id) {
    Create(a, b, c);
    SetID(id);
}

void CGTriangle::Create(CGPoint a, CGPoint b, CGPoint c, unsigned id, const CGColor& color) {
    Create(a, b, c, id);
    color_ = color;
}

void CGTriangle::Put(CGlyptra* g) { g->Put(*this); }

void CGTriangle::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    CGO::DoSerialize(ar);
    for (CGPoint& p : p_) p.DoSerialize(ar);
    color_.DoSerialize(ar);
}

CGVector CGTriangle::GetNormal() const { return Normalized((p_[1] - p_[0]) & (p_[2] - p_[0])); }

CGQuad::CGQuad()
    : p_{CGPoint(1, 0, 0), CGPoint(0, 1, 0), CGPoint(0, 0, 1), CGPoint(0, 0, 1)}, color_(1.0f, 0.0f, 0.0f, 0.0f),
      wire_(0.0f, 1.0f, 0.0f, 0.0f) {}

CGQuad::CGQuad(const CGQuad& o) : CGQuad() { *this = o; }

// Unlike the triangle's assignment, this one carries the ID over. The target keeps its draw level,
// bound box and selection; a copy-constructed quad has the defaults for them.
CGQuad& CGQuad::operator=(const CGQuad& o) {
    SetID(o.GetID());
    for (int i = 0; i < 4; ++i) p_[i] = o.p_[i];
    color_ = o.color_;
    wire_ = o.wire_;
    draw_ = o.draw_;
    quad_ = o.quad_;
    return *this;
}

void CGQuad::Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d) {
    p_[0] = a;
    p_[1] = b;
    p_[2] = c;
    p_[3] = d;
    // The quad type goes back to zero, so SetQuadType has to come after Create.
    quad_ = QUAD_TYPE{};
}

void CGQuad::Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id) {
    Create(a, b, c, d);
    SetID(id);
}

void CGQuad::Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id, const CGColor& color, DRAW_TYPE draw) {
    Create(a, b, c, d, id);
    color_ = color;
    draw_ = draw;
}

void CGQuad::Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id, const CGColor& first,
                    const CGColor& second, DRAW_TYPE draw, int selected) {
    Create(a, b, c, d, id);
    // The first colour is the wire, the second the fill; the overload with one colour leaves the
    // wire colour alone.
    wire_ = first;
    color_ = second;
    draw_ = draw;
    SetIsSelected(selected);
}

void CGQuad::Put(CGlyptra* g) { g->Put(*this); }

void CGQuad::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    CGO::DoSerialize(ar);
    for (CGPoint& p : p_) p.DoSerialize(ar);
    color_.DoSerialize(ar);
    wire_.DoSerialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int>(draw_);
    } else {
        int d = 0;
        ar >> d;
        draw_ = static_cast<DRAW_TYPE>(d);
    }
}

CGVector CGQuad::GetNormal() const { return Normalized((p_[2] - p_[0]) & (p_[3] - p_[1])); }

// --- polygons --------------------------------------------------------------------------------

CGPolygon& CGPolygon::operator=(const CGPolygon& o) {
    if (this != &o)
        Create(o.GetCount(), o.points_.data(), o.vector_, o.line_.get(), o.surf_.get());
    return *this;
}

void CGPolygon::Create(int count, const CGPoint* points, const CGVector& vector, const CGLineStyle* line,
                       const CGSurfStyle* surf) {
    // The new points are copied before the old ones are released, so the source may lie inside
    // this polygon's own array. Styles are cloned, not shared. A null pointer or a count of zero
    // or less gives an empty polygon.
    std::vector<CGPoint> copy;
    if (count > 0 && points) copy.assign(points, points + count);
    points_ = std::move(copy);
    vector_ = vector;
    line_.reset(line ? new CGLineStyle(*line) : nullptr);
    surf_.reset(surf ? new CGSurfStyle(*surf) : nullptr);
}

void CGPolygon::Put(CGlyptra* g) { g->Put(*this); }

void CGPolygon::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar << GetCount();
        for (CGPoint& p : points_) p.DoSerialize(ar);
        vector_.DoSerialize(ar);
        return;
    }
    // Points and vector are read into locals first, so an exception leaves the polygon as it was.
    // Styles are not part of the record, and loading drops the old ones.
    std::vector<CGPoint> in(static_cast<std::size_t>(ReadPointCount(ar)));
    for (CGPoint& p : in) p.DoSerialize(ar);
    CGVector v;
    v.DoSerialize(ar);
    points_ = std::move(in);
    vector_ = v;
    line_.reset();
    surf_.reset();
}

int CGPolygon::PntInPolygon(CGPoint& p, double tolerance) {
    return PointInPolygonXY(points_.data(), GetCount(), p, tolerance);
}

CGVector CGPolygon::GetNormal() const {
    const int n = GetCount();
    // Beyond three vertices the diagonals 0-2 and 1-3 are used, so only the first four vertices
    // decide the normal.
    if (n > 3) return Normalized((points_[2] - points_[0]) & (points_[3] - points_[1]));
    if (n == 3) return Normalized((points_[1] - points_[0]) & (points_[2] - points_[0]));
    return {};
}

CGRect CGPolygon::GetBoundBox() const {
    CGRect b(0, 0, 0, 0, 0, 0);
    if (points_.empty()) return b;
    const CGPoint& f = points_[0];
    b = CGRect(f.x, f.y, f.x, f.y, f.z, f.z);
    for (const CGPoint& p : points_) {
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.top = std::max(b.top, p.y);
        b.bottom = std::min(b.bottom, p.y);
        b.near_ = std::max(b.near_, p.z);
        b.far_ = std::min(b.far_, p.z);
    }
    return b;
}

BOOL CGPolygon::CreateRegion(CRgn& region, CGMatrix& m) { return DevicePolygon(region, points_.data(), GetCount(), m); }

int CGPolygon::IsHit(CGPoint& devicePoint, CGMatrix& m) {
    POINT p;
    if (!ToDevice(devicePoint, p)) return 0;
    CRgn region;
    if (!CreateRegion(region, m)) return 0;
    const int hit = region.PtInRegion(p) ? 1 : 0;
    region.DeleteObject();
    return hit;
}
