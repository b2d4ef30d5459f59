// The cells of the surface-current bodies: small planar pieces of a body's
// surface, each carrying a circulating current the body solves for. A cell
// knows its centre, its unit normal and the field at any point of a unit
// current around its boundary. The rectangle (centre and two half-edge
// vectors) has a closed form without 1/4 pi, evaluated in double precision;
// the quadrilateral (four corners) sums its four straight edges in single
// precision with mu0 / 4 pi. A body uses one shape throughout, so the
// factors cancel in its response.
//
// Collectables 1800-1802 for the factory; nothing of a cell is stored (the
// bodies rebuild their cells).
#pragma once

#include "numeric/xWorldPoint.h"
#include "rw/collect.h"

#include <array>

class xSCAbstractCell : public RWCollectable {
    RWDECLARE_COLLECTABLE(xSCAbstractCell)
public:
    static constexpr RWClassID kClassId = 1800;

    xSCAbstractCell() = default;
    xSCAbstractCell(const xSCAbstractCell&) = default;
    xSCAbstractCell& operator=(const xSCAbstractCell&) = default;
    ~xSCAbstractCell() override;

    // The field at X of a unit current around the cell; the zero vector
    // here.
    virtual void Field(xWorldPoint& H, const xWorldPoint& X) const;

    const xWorldPoint& GetCentre() const { return centre_; }
    const xWorldPoint& GetNormal() const { return normal_; }

protected:
    xWorldPoint centre_;
    xWorldPoint normal_;
};

// A rectangle spanning centre +- a +- b; the current runs c - a - b,
// c + a - b, c + a + b, c - a + b, anticlockwise about the normal a x b.
class xSCCell : public xSCAbstractCell {
    RWDECLARE_COLLECTABLE(xSCCell)
public:
    static constexpr RWClassID kClassId = 1801;

    xSCCell() = default;
    xSCCell(const xWorldPoint& centre, const xWorldPoint& a, const xWorldPoint& b);

    void Field(xWorldPoint& H, const xWorldPoint& X) const override;

    const xWorldPoint& GetA() const { return a_; }
    const xWorldPoint& GetB() const { return b_; }

private:
    xWorldPoint a_, b_, aUnit_, bUnit_, corner0_, corner1_;
};

// A quadrilateral of four corners in boundary order.
class xSCQuadCell : public xSCAbstractCell {
    RWDECLARE_COLLECTABLE(xSCQuadCell)
public:
    static constexpr RWClassID kClassId = 1802;

    xSCQuadCell() = default;
    xSCQuadCell(const xWorldPoint& c1, const xWorldPoint& c2, const xWorldPoint& c3, const xWorldPoint& c4);

    // The edges' sum; an edge whose line passes through X adds nothing.
    void Field(xWorldPoint& H, const xWorldPoint& X) const override;

    const std::array<xWorldPoint, 4>& GetCorners() const { return corners_; }

private:
    std::array<xWorldPoint, 4> corners_{};
};
