/*
 * Stores points in binary files and does the arithmetic of world rectangles. saveGuts and
 * restoreGuts must keep the same order, the base part first and then the three floats. The
 * rectangle methods change the edges in place, apart from Contains and ClipPoint, which leave the
 * rectangle as it is.
 */
#include "numeric/xWorldPoint.h"

#include "rw/rwfile.h"

RWDEFINE_COLLECTABLE(xWorldPointRWC, 122)

// x, y, z as one block of three floats.
void xWorldPointRWC::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    const float xyz[3] = {x_, y_, z_};
    f.Write(xyz, 3);
}

void xWorldPointRWC::restoreGuts(RWFile& f) {
    RWCollectable::restoreGuts(f);
    float xyz[3] = {};
    // Read into a local block first, so a failed read leaves the point's own values untouched.
    if (!f.Read(xyz, 3)) return;
    x_ = xyz[0];
    y_ = xyz[1];
    z_ = xyz[2];
}

void xWorldRect::Union(const xWorldRect& o) {
    left_ = MinOf(left_, o.left_);
    top_ = MinOf(top_, o.top_);
    right_ = MaxOf(right_, o.right_);
    bottom_ = MaxOf(bottom_, o.bottom_);
}

void xWorldRect::Intersect(const xWorldRect& o) {
    left_ = MaxOf(left_, o.left_);
    top_ = MaxOf(top_, o.top_);
    right_ = MinOf(right_, o.right_);
    bottom_ = MinOf(bottom_, o.bottom_);
}

void xWorldRect::Offset(const xWorldPoint& p) {
    left_ += p.GetX();
    right_ += p.GetX();
    top_ += p.GetY();
    bottom_ += p.GetY();
}

bool xWorldRect::Contains(const xWorldPoint& p) const {
    const float x = p.GetX(), y = p.GetY();
    return MinOf(left_, right_) <= x && x <= MaxOf(left_, right_) && MinOf(top_, bottom_) <= y &&
           y <= MaxOf(top_, bottom_);
}

void xWorldRect::ClipPoint(xWorldPoint& p) const {
    // Corners may be swapped: left 10 and right 2 give x0 = 2 and x1 = 10, so x = 12 moves to 10.
    const float x0 = MinOf(left_, right_), x1 = MaxOf(left_, right_);
    const float y0 = MinOf(top_, bottom_), y1 = MaxOf(top_, bottom_);
    if (p.GetX() < x0) p.SetX(x0);
    if (p.GetX() > x1) p.SetX(x1);
    if (p.GetY() < y0) p.SetY(y0);
    if (p.GetY() > y1) p.SetY(y1);
}
