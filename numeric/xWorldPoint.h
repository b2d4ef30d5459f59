// World co-ordinates in single precision (metres, fiducials, data values):
// xWorldPoint (x, y, z), its collectable form xWorldPointRWC (class id
// 122) for lists of points in binary files, and the world rectangle
// xWorldRect. A rectangle's corners are not ordered: left may exceed right
// and top may exceed bottom, and Contains and ClipPoint accept either.
#pragma once

#include "core/xSlabPool.h"
#include "powerpp/geometry.h"
#include "rw/collect.h"

class xWorldPoint {
public:
    xWorldPoint() = default;
    xWorldPoint(float x, float y, float z) : x_(x), y_(y), z_(z) {}

    float GetX() const { return x_; }
    float GetY() const { return y_; }
    float GetZ() const { return z_; }
    float SetX(float x) { return x_ = x; }
    float SetY(float y) { return y_ = y; }

    xWorldPoint& operator+=(const xWorldPoint& p) {
        x_ += p.x_;
        y_ += p.y_;
        z_ += p.z_;
        return *this;
    }
    xWorldPoint& operator-=(const xWorldPoint& p) {
        x_ -= p.x_;
        y_ -= p.y_;
        z_ -= p.z_;
        return *this;
    }
    // No check for 0.
    xWorldPoint& operator/=(float d) {
        x_ /= d;
        y_ /= d;
        z_ /= d;
        return *this;
    }

protected:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
};

inline xWorldPoint operator+(const xWorldPoint& a, const xWorldPoint& b) {
    xWorldPoint r(a);
    return r += b;
}
inline xWorldPoint operator-(const xWorldPoint& a, const xWorldPoint& b) {
    xWorldPoint r(a);
    return r -= b;
}

// Stored on an RWFile as x, y, z (IEEE single, little-endian) after the
// collectable base's part; the virtual-stream forms store nothing of the
// point. Points come by the hundred thousand (every anomaly and record has
// some), so they are allocated on slabs (core/xSlabPool.h).
class xWorldPointRWC : public xWorldPoint, public RWCollectable {
    RWDECLARE_COLLECTABLE(xWorldPointRWC)
public:
    static void* operator new(std::size_t bytes) { return kst::slab::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { kst::slab::Free(p, bytes); }
    xWorldPointRWC() = default;
    xWorldPointRWC(float x, float y, float z) : xWorldPoint(x, y, z) {}
    explicit xWorldPointRWC(const xWorldPoint& p) : xWorldPoint(p) {}

    void restoreGuts(RWFile& f) override;
    void saveGuts(RWFile& f) const override;
    using RWCollectable::restoreGuts;
    using RWCollectable::saveGuts;
};

class xWorldRect {
public:
    xWorldRect() = default;
    xWorldRect(float left, float top, float right, float bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}
    // left/top from the first point's x/y, right/bottom from the second's.
    xWorldRect(const xWorldPoint& a, const xWorldPoint& b)
        : left_(a.GetX()), top_(a.GetY()), right_(b.GetX()), bottom_(b.GetY()) {}
    explicit xWorldRect(const CRect& r)
        : left_(r.left), top_(r.top), right_(r.right), bottom_(r.bottom) {}

    void Set(float left, float top, float right, float bottom) {
        left_ = left;
        top_ = top;
        right_ = right;
        bottom_ = bottom;
    }
    float GetLeft() const { return left_; }
    float GetTop() const { return top_; }
    float GetRight() const { return right_; }
    float GetBottom() const { return bottom_; }
    float SetLeft(float v) { return left_ = v; }
    float SetTop(float v) { return top_ = v; }
    float SetRight(float v) { return right_ = v; }

    // Exact comparison of the four edges (0 and -0 are equal).
    bool operator==(const xWorldRect& o) const {
        return left_ == o.left_ && top_ == o.top_ && right_ == o.right_ && bottom_ == o.bottom_;
    }
    bool operator!=(const xWorldRect& o) const { return !(*this == o); }

    // The smaller left and top, the larger right and bottom.
    void Union(const xWorldRect& o);
    // The larger left and top, the smaller right and bottom; an empty
    // intersection is not detected.
    void Intersect(const xWorldRect& o);
    void Offset(const xWorldPoint& p);
    // Edges count as inside.
    bool Contains(const xWorldPoint& p) const;
    // Moves x and y onto the rectangle; z stays.
    void ClipPoint(xWorldPoint& p) const;

    static float MinOf(float a, float b) { return a < b ? a : b; }
    static float MaxOf(float a, float b) { return a > b ? a : b; }

private:
    float left_ = 0.0f;
    float top_ = 0.0f;
    float right_ = 0.0f;
    float bottom_ = 0.0f;
};
