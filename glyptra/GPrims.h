// Display primitives: the graphic-object base CGO (an ID, a draw level, a
// bound box, a selection flag) with its object line, node, triangle and
// quad; the free-standing polygon CGPolygon; and CGPointWithID.
//
// Stored forms (after a 32-bit schema number, 0): CGO the ID, draw level,
// selected flag and bound box (68 bytes); CGOLine the CGO record, colour,
// point count and points; CGNode the CGO record, colour, point and size;
// CGTriangle the CGO record, corners and colour; CGQuad the CGO record,
// corners, fill and wire colour and draw type; CGPolygon the point count,
// the points and the vector. Counts are checked against the bytes left; an
// object line loaded with fewer than two points is padded with (0, 0, 0).
#pragma once

#include "glyptra/GColor.h"
#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"
#include "glyptra/GRect.h"
#include "glyptra/GStyles.h"

#include "mfc/collect.h"
#include "mfc/region.h"

#include <memory>
#include <vector>

class CGO : public CGC {
public:
    enum DRAW_TYPE : int {};
    // The box given is stored and marked not valid.
    explicit CGO(unsigned id = 0, int level = 0, const CGRect& box = DefaultBox());
    CGO(const CGO&) = default;
    CGO& operator=(const CGO&) = default;

    void Put(CGlyptra* glyptra) override = 0;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual int GetDrawLevel() const { return level_; }
    virtual void SetDrawLevel(int level) { level_ = level; }
    virtual void CalcBoundBox() {}

    unsigned GetID() const { return id_; }
    void SetID(unsigned id) { id_ = id; }
    CGRect GetBoundBox() const { return box_; }
    void SetBoundBox(const CGRect& box) { box_ = box; }
    int GetIsSelected() const { return selected_; }
    void SetIsSelected(int s) { selected_ = s; }
    // The sphere about the middle of the bound box through its corner
    // (left, top, far).
    CGSphere GetBoundSphere() const { return CalcBoundSphere(); }
    CGSphere CalcBoundSphere() const;

    static CGRect DefaultBox();

private:
    int GetSchemaVersion() const { return 0; }
    unsigned id_ = 0;
    int level_ = 0;
    CGRect box_;
    int selected_ = 0;
};

class CGOLine : public CGO {
public:
    CGOLine();
    CGOLine(CGPoint a, CGPoint b, const CGColor& color, unsigned id);
    void Create(CGPoint a, CGPoint b, const CGColor& color, unsigned id);
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    CGPoint GetPoint(int i) const;
    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }

private:
    int GetSchemaVersion() const { return 0; }
    CGColor color_;
    std::vector<CGPoint> points_;
};

class CGNode : public CGO {
public:
    CGNode() = default;
    CGNode(CGPoint p, const CGColor& color, unsigned id) { Create(p, color, id); }
    CGNode(CGPoint p, unsigned id) { Create(p, id); }
    CGNode(const CGNode&) = default;
    CGNode& operator=(const CGNode&) = default;
    void Create(CGPoint p, const CGColor& color, unsigned id);
    // Green.
    void Create(CGPoint p, unsigned id);
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }
    int GetSize() const { return size_; }
    void SetSize(int s) { size_ = s; }
    CGPoint GetPoint() const { return point_; }
    double GetX() const { return point_.x; }
    double GetY() const { return point_.y; }
    double GetZ() const { return point_.z; }

private:
    int GetSchemaVersion() const { return 0; }
    CGColor color_;
    int size_ = 4;
    CGPoint point_;
};

class CGTriangle : public CGO {
public:
    CGTriangle();
    CGTriangle(CGPoint a, CGPoint b, CGPoint c) : CGTriangle() { Create(a, b, c); }
    CGTriangle(CGPoint a, CGPoint b, CGPoint c, unsigned id) : CGTriangle() { Create(a, b, c, id); }
    CGTriangle(CGPoint a, CGPoint b, CGPoint c, unsigned id, const CGColor& color) : CGTriangle() {
        Create(a, b, c, id, color);
    }
    // Corners, ID and colour; the rest of the source is not copied.
    CGTriangle(const CGTriangle& o);
    // Corners and colour only.
    CGTriangle& operator=(const CGTriangle& o);
    void Create(CGPoint a, CGPoint b, CGPoint c);
    void Create(CGPoint a, CGPoint b, CGPoint c, unsigned id);
    void Create(CGPoint a, CGPoint b, CGPoint c, unsigned id, const CGColor& color);
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual void Erase() {}
    CGPoint GetPoint(int i) const { return p_[i >= 0 && i < 3 ? i : 0]; }
    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }
    CGVector GetNormal() const;

private:
    int GetSchemaVersion() const { return 0; }
    CGPoint p_[3];
    CGColor color_;
};

class CGQuad : public CGO {
public:
    enum QUAD_TYPE : int {};
    CGQuad();
    CGQuad(CGPoint a, CGPoint b, CGPoint c, CGPoint d) : CGQuad() { Create(a, b, c, d); }
    CGQuad(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id) : CGQuad() { Create(a, b, c, d, id); }
    CGQuad(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id, const CGColor& color, DRAW_TYPE draw) : CGQuad() {
        Create(a, b, c, d, id, color, draw);
    }
    CGQuad(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id, const CGColor& first, const CGColor& second,
           DRAW_TYPE draw, int selected)
        : CGQuad() {
        Create(a, b, c, d, id, first, second, draw, selected);
    }
    CGQuad(const CGQuad& o);
    CGQuad& operator=(const CGQuad& o);
    void Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d);
    void Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id);
    void Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id, const CGColor& color, DRAW_TYPE draw);
    void Create(CGPoint a, CGPoint b, CGPoint c, CGPoint d, unsigned id, const CGColor& first, const CGColor& second,
                DRAW_TYPE draw, int selected);
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual void Erase() {}
    CGPoint GetPoint(int i) const { return p_[i >= 0 && i < 4 ? i : 0]; }
    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }
    const CGColor& GetWireColor() const { return wire_; }
    QUAD_TYPE GetQuadType() const { return quad_; }
    void SetQuadType(QUAD_TYPE t) { quad_ = t; }
    DRAW_TYPE GetDrawType() const { return draw_; }
    void SetDrawType(DRAW_TYPE t) { draw_ = t; }
    CGVector GetNormal() const;

private:
    int GetSchemaVersion() const { return 0; }
    CGPoint p_[4];
    CGColor color_;
    CGColor wire_;
    QUAD_TYPE quad_ = QUAD_TYPE{};
    DRAW_TYPE draw_ = DRAW_TYPE{};
};

// The crossing-number test in the x-y plane: 0 outside, 1 on the boundary
// (within the tolerance), 2 inside.
int PointInPolygonXY(const CGPoint* points, int count, CGPoint& p, double tolerance);

class CGPolygon : public CGC {
public:
    CGPolygon() = default;
    CGPolygon(int count, const CGPoint* points, const CGVector& vector, const CGLineStyle* line,
              const CGSurfStyle* surf) {
        Create(count, points, vector, line, surf);
    }
    CGPolygon(const CGPolygon& o) : CGC(o) { *this = o; }
    CGPolygon& operator=(const CGPolygon& o);
    void Create(int count, const CGPoint* points, const CGVector& vector, const CGLineStyle* line,
                const CGSurfStyle* surf);

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual int PntInPolygon(CGPoint& p, double tolerance);

    int GetCount() const { return static_cast<int>(points_.size()); }
    CGPoint GetPoint(int i) const { return i >= 0 && i < GetCount() ? points_[static_cast<std::size_t>(i)] : CGPoint(); }
    CGVector GetVector() const { return vector_; }
    CGVector GetNormal() const;
    CGRect GetBoundBox() const;
    mfc::BOOL CreateRegion(mfc::CRgn& region, CGMatrix& m);
    int IsHit(CGPoint& devicePoint, CGMatrix& m);
    CGLineStyle* GetLineStyle() const { return line_.get(); }
    CGSurfStyle* GetSurfStyle() const { return surf_.get(); }

private:
    int GetSchemaVersion() const { return 0; }
    std::vector<CGPoint> points_;
    CGVector vector_;
    std::unique_ptr<CGLineStyle> line_;
    std::unique_ptr<CGSurfStyle> surf_;
};

class CGPointWithID : public CGPoint {
public:
    CGPointWithID() = default;
    CGPointWithID(const CGPoint& p, unsigned id) : CGPoint(p), id_(id) {}
    CGPointWithID(const CGPointWithID&) = default;
    CGPointWithID& operator=(const CGPointWithID&) = default;
    unsigned GetID() const { return id_; }
    void SetID(unsigned id) { id_ = id; }
    CGPoint GetPoint() const { return CGPoint(x, y, z); }

private:
    unsigned id_ = 0;
};

// Carries every point through the matrix to a polygon region of the
// truncated device points; false when a point has none.
bool DevicePolygon(mfc::CRgn& region, const CGPoint* points, int count, const CGMatrix& m);
