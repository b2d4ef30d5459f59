// CRgn: a set of pixels. A polygon region holds the pixels whose centres
// lie inside the polygon by the alternate (even-odd) rule; a rectangle
// region the pixels from its left and top edges up to, not including, its
// right and bottom ones. So the square (94, 44)-(106, 56) holds (94, 44)
// and (105, 55) but not (106, 50) or (100, 56).
#pragma once

#include "mfc/geometry.h"
#include "mfc/object.h"

#include <vector>

namespace mfc {

enum { ALTERNATE = 1, WINDING = 2 };
enum { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
// What a combination made.
enum { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

class CRgn : public CObject {
public:
    // A polygon region spans at most this many rows; a larger one is not made.
    static constexpr LONG kMaxRows = 1 << 20;

    CRgn() = default;
    BOOL CreateRectRgn(LONG left, LONG top, LONG right, LONG bottom);
    BOOL CreateRectRgnIndirect(LPCRECT r) { return r && CreateRectRgn(r->left, r->top, r->right, r->bottom); }
    // False (no region) for fewer than 3 points or a polygon taller than
    // kMaxRows. The winding rule is taken as the alternate one.
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    // The same with real co-ordinates: one that is not finite or beyond the
    // 32-bit range makes no region.
    BOOL CreatePolygonRgn(const double* xy, int count, int fillMode);
    // RGN_AND, RGN_OR, RGN_DIFF, RGN_XOR or RGN_COPY of two regions into this
    // one; answers NULLREGION, SIMPLEREGION, COMPLEXREGION or RGN_ERROR (an
    // operand without a region).
    int CombineRgn(const CRgn* a, const CRgn* b, int mode);
    BOOL PtInRegion(LONG x, LONG y) const;
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    // The pixel holding the real point; false for a co-ordinate that is not
    // finite or beyond the 32-bit range.
    BOOL PtInRegion(double x, double y) const;
    int GetRgnBox(LPRECT box) const;
    BOOL DeleteObject();
    BOOL IsCreated() const { return created_; }
    // NULLREGION, SIMPLEREGION or COMPLEXREGION; RGN_ERROR without a region.
    int Kind() const;

private:
    struct Span {
        LONG x0, x1;   // pixels x0 .. x1 - 1
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Band {
        LONG y0, y1;   // rows y0 .. y1 - 1
        std::vector<Span> spans;
    };
    void addRow(LONG y, std::vector<Span> spans);
    bool created_ = false;
    std::vector<Band> bands_;   // top to bottom, no two alike in a row
};

} // namespace mfc
