#include "numeric/xWorldPoint.h"

#include "rw/rwfile.h"

RWDEFINE_COLLECTABLE(xWorldPointRWC, 122)

void xWorldPointRWC::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    f.Write(x_);
    f.Write(y_);
    f.Write(z_);
}

void xWorldPointRWC::restoreGuts(RWFile& f) {
    RWCollectable::restoreGuts(f);
    f.Read(x_);
    f.Read(y_);
    f.Read(z_);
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
    const float x0 = MinOf(left_, right_), x1 = MaxOf(left_, right_);
    const float y0 = MinOf(top_, bottom_), y1 = MaxOf(top_, bottom_);
    if (p.GetX() < x0) p.SetX(x0);
    if (p.GetX() > x1) p.SetX(x1);
    if (p.GetY() < y0) p.SetY(y0);
    if (p.GetY() > y1) p.SetY(y1);
}
