// Float points and rectangles of the class library.
#pragma once

#include "xvt/xvt_type.h"

// Float points and rectangles hold logical positions until they are converted to the toolkit's
// integer PNT and RCT. Both are plain values with public fields that start at zero. Nothing puts
// the sides of a rectangle in order: one whose right side is not beyond its left is kept as it is
// and counts as empty. Inflate, Translate and Localize change the rectangle and return it for
// chaining, while Localized, Intersect and Union give a new one.
class CView;

class CPoint {
public:
    float x = 0;
    float y = 0;

    CPoint() = default;
    CPoint(float px, float py) : x(px), y(py) {}
    explicit CPoint(PNT p) : x(p.h), y(p.v) {}

    float GetX() const { return x; }
    float GetY() const { return y; }
    void SetX(float v) { x = v; }
    void SetY(float v) { y = v; }
    void Translate(float dx, float dy) { x += dx; y += dy; }
    // This point, local to the view, in its window's co-ordinates.
    CPoint GetGlobal(const CView* view) const;
    PNT ToPNT() const;

    CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
    // Exact comparison without tolerance, so points that differ only by float rounding are
    // unequal.
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

class CRect {
public:
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    CRect() = default;
    CRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    CRect(const CPoint& topLeft, const CPoint& bottomRight)
        : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
    explicit CRect(const RCT& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}

    float GetLeft() const { return left; }
    float GetTop() const { return top; }
    float GetRight() const { return right; }
    float GetBottom() const { return bottom; }
    void SetLeft(float v) { left = v; }
    void SetTop(float v) { top = v; }
    void SetRight(float v) { right = v; }
    void SetBottom(float v) { bottom = v; }
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    float GetWidth() const { return Width(); }
    float GetHeight() const { return Height(); }
    // The left side stays and the right one moves: left 10 with a width of 5 gives right 15.
    void SetWidth(float w) { right = left + w; }
    void SetHeight(float h) { bottom = top + h; }
    CPoint GetTopLeft() const { return {left, top}; }
    CPoint GetBottomRight() const { return {right, bottom}; }
    CPoint GetOrigin() const { return GetTopLeft(); }

    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Half-open: left <= x < right, top <= y < bottom.
    bool Contains(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Edges included.
    bool ContainsClosed(const CPoint& p) const {
        // A point at x = 10 is inside sides 0 and 10 here but not for Contains; even a rectangle
        // of no size holds its own corner.
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }

    CRect& Inflate(float d) { return Inflate(d, d); }
    CRect& Inflate(float dx, float dy) {
        // Each side moves, so the width changes by twice dx. Negative values shrink: a width of 10
        // with dx = -6 becomes -2, which IsEmpty reports as empty.
        left -= dx; top -= dy; right += dx; bottom += dy;
        return *this;
    }
    CRect& Translate(float dx, float dy) {
        left += dx; right += dx; top += dy; bottom += dy;
        return *this;
    }
    CRect& Translate(const CPoint& d) { return Translate(d.x, d.y); }
    // Moves the rectangle so that its top-left corner is at the origin.
    CRect& Localize() { return Translate(-left, -top); }
    CRect Localized() const { CRect r = *this; return r.Localize(); }
    CRect Intersect(const CRect& o) const;
    // An overlap without width or height does not count.
    bool Intersects(const CRect& o) const { return !Intersect(o).IsEmpty(); }
    CRect Union(const CRect& o) const;
    // Integer device rectangle (each side truncated).
    RCT ToRCT() const;

    // Compares the four sides exactly, so two empty rectangles with different sides are not equal.
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
};

// The class library's largest rectangle: "redraw everything".
const CRect& MaxRect();
