/*
 * Reads a polygon as a window onto point, normal and colour tables that belong to the caller, so
 * tables and styles must outlive its use. GetPoint, GetNormal and GetColor add the range start to
 * their index and fall back to a default when the table has no such entry. The region, hit and
 * inside tests first gather the vertices into one contiguous array, then hand it to the helpers
 * shared with CGPolygon.
 */
#include "glyptra/GPolygonX.h"

#include "glyptra/GPrims.h"
#include "glyptra/Glyptra.h"

#include <algorithm>
#include <vector>

using namespace mfc;

CGPolygonX::CGPolygonX(CGPointList* points, CGPointList* normals, CGColorList* colors, CGLineStyle* line,
                       CGSurfStyle* surf)
    : points_(points), normals_(normals), colors_(colors), line_(line), surf_(surf) {
    if (points_ && !normals_) ComputeNormal();
}

void CGPolygonX::Put(CGlyptra* g) { g->Put(*this); }

void CGPolygonX::SetPointTable(CGPointList* table) {
    points_ = table;
    if (points_ && !normals_) ComputeNormal();
}

// The end index is inclusive: start 2 and end 5 give 4 vertices; with a table of only 4 points the
// end is cut to 3, leaving 2.
int CGPolygonX::GetSize() const {
    const int table = GetSizeMax();
    if (start_ == 0 && end_ == 0) return table;
    const long long first = std::max(start_, 0);
    const long long last = std::min<long long>(end_, table - 1LL);
    return last >= first ? static_cast<int>(last - first + 1) : 0;
}

CGPoint CGPolygonX::GetPoint(int i) const {
    // The sum is taken in 64 bits so that a large start plus i cannot overflow before the bounds
    // test.
    const long long at = static_cast<long long>(start_) + i;
    if (!points_ || i < 0 || at < 0 || at >= points_->GetSize()) return {};
    return points_->GetAt(static_cast<int>(at));
}

CGPoint CGPolygonX::GetNormal(int i) const {
    const long long at = static_cast<long long>(start_) + i;
    if (normals_ && i >= 0 && at >= 0 && at < normals_->GetSize()) return normals_->GetAt(static_cast<int>(at));
    return normal_;
}

CGColor CGPolygonX::GetColor(int i) const {
    const long long at = static_cast<long long>(start_) + i;
    if (colors_ && i >= 0 && at >= 0 && at < colors_->GetSize()) return colors_->GetAt(static_cast<int>(at));
    if (surf_) return surf_->GetColor();
    if (line_) return line_->GetColor();
    return {};
}

// Works from the two diagonals when there are four or more vertices, from two edges for a
// triangle; with fewer, the former normal is merely normalised again. The result is a snapshot, so
// call this again after changing points or indices.
void CGPolygonX::ComputeNormal() {
    const int n = GetSize();
    if (n >= 4) normal_ = (GetPoint(2) - GetPoint(0)) & (GetPoint(3) - GetPoint(1));
    else if (n == 3) normal_ = (GetPoint(1) - GetPoint(0)) & (GetPoint(2) - GetPoint(0));
    normal_.Normalize();
}

CGRect CGPolygonX::GetBoundBox() const {
    CGRect b(0, 0, 0, 0, 0, 0);
    const int n = GetSize();
    for (int i = 0; i < n; ++i) {
        const CGPoint p = GetPoint(i);
        if (i == 0) {
            b = CGRect(p.x, p.y, p.x, p.y, p.z, p.z);
            continue;
        }
        b.left = std::min(b.left, p.x);
        b.right = std::max(b.right, p.x);
        b.bottom = std::min(b.bottom, p.y);
        b.top = std::max(b.top, p.y);
        b.far_ = std::min(b.far_, p.z);
        b.near_ = std::max(b.near_, p.z);
    }
    return b;
}

BOOL CGPolygonX::CreateRegion(CRgn& region, CGMatrix& m) {
    const int n = GetSize();
    if (n <= 0) return FALSE;
    std::vector<CGPoint> copies(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) copies[static_cast<std::size_t>(i)] = GetPoint(i);
    return DevicePolygon(region, copies.data(), n, m);
}

// The point is already in device space; only the vertices go through the matrix.
int CGPolygonX::IsHit(CGPoint& devicePoint, CGMatrix& m) {
    if (GetSize() <= 0) return 0;
    POINT p;
    if (!ToDevice(devicePoint, p)) return 0;
    CRgn region;
    if (!CreateRegion(region, m)) return 0;
    const int hit = region.PtInRegion(p) ? 1 : 0;
    region.DeleteObject();
    return hit;
}

int CGPolygonX::PntInPolygon(CGPoint& p, double tolerance) {
    const int n = GetSize();
    std::vector<CGPoint> vertices(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) vertices[static_cast<std::size_t>(i)] = GetPoint(i);
    return PointInPolygonXY(vertices.data(), n, p, tolerance);
}
