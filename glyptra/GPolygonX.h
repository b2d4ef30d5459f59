// CGPolygonX: a polygon over a contiguous range of a shared point table,
// with optional shared tables of normals and colours and optional styles;
// it owns none of them and is never stored (it writes nothing at all).
#pragma once

#include "glyptra/GColor.h"
#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"
#include "glyptra/GRect.h"
#include "glyptra/GStyles.h"

#include "mfc/collect.h"
#include "mfc/region.h"

using CGPointList = mfc::CArray<CGPoint, const CGPoint&>;
using CGColorList = mfc::CArray<CGColor, const CGColor&>;

class CGPolygonX : public CGC {
public:
    CGPolygonX() = default;
    CGPolygonX(CGPointList* points, CGPointList* normals, CGColorList* colors, CGLineStyle* line, CGSurfStyle* surf);
    CGPolygonX(const CGPolygonX&) = default;
    CGPolygonX& operator=(const CGPolygonX&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive&) override {}
    // Computes the normal when there is no normal table.
    virtual void SetPointTable(CGPointList* table);
    virtual void SetNVectTable(CGPointList* table) { normals_ = table; }
    virtual void SetColorTable(CGColorList* table) { colors_ = table; }
    virtual void SetLineStyle(CGLineStyle* s) { line_ = s; }
    virtual void SetSurfStyle(CGSurfStyle* s) { surf_ = s; }
    virtual void SetIndexStart(int i) { start_ = i; }
    virtual void SetIndexEnd(int i) { end_ = i; }
    virtual void ComputeNormal();
    virtual int PntInPolygon(CGPoint& p, double tolerance);

    CGPointList* GetPointTable() const { return points_; }
    CGPointList* GetNVectTable() const { return normals_; }
    CGColorList* GetColorTable() const { return colors_; }
    CGLineStyle* GetLineStyle() const { return line_; }
    CGSurfStyle* GetSurfStyle() const { return surf_; }
    int GetIndexStart() const { return start_; }
    int GetIndexEnd() const { return end_; }
    // The vertices of the range, or of the whole table when both indices
    // are 0; a range reaching beyond the table is cut to it.
    int GetSize() const;
    int GetSizeMax() const { return points_ ? points_->GetSize() : 0; }
    // Vertex i; (0, 0, 0) outside the table.
    CGPoint GetPoint(int i) const;
    CGPoint& GetPointRef(int i) { return points_->ElementAt(start_ + i); }
    CGPoint GetNormal(int i) const;
    CGColor GetColor(int i) const;
    CGRect GetBoundBox() const;
    mfc::BOOL CreateRegion(mfc::CRgn& region, CGMatrix& m);
    int IsHit(CGPoint& devicePoint, CGMatrix& m);

private:
    int GetSchemaVersion() const { return 0; }
    CGPointList* points_ = nullptr;
    CGPointList* normals_ = nullptr;
    CGColorList* colors_ = nullptr;
    CGLineStyle* line_ = nullptr;
    CGSurfStyle* surf_ = nullptr;
    CGPoint normal_;
    int start_ = 0;
    int end_ = 0;
};
