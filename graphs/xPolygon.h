// Shapes the user moves with the mouse: a polygon whose outline can be
// replaced and that makes its own wire frame when it becomes draggable or
// sizable, that wire frame, and a wire frame confined to a limit rectangle
// (and, when asked, to one axis).
#pragma once

#include "powerpp/wireframe.h"

class xPolygon : public CPolygon {
public:
    xPolygon(CSubview* enclosure, const std::vector<CPoint>& points);
    xPolygon(CSubview* enclosure, const CPoint* points, int count);
    void SetPoints(const CPoint* points, int count) override;
    CShape* SetDragging(BOOLEAN on) override;
    CShape* SetSizing(BOOLEAN on) override;
};

class xPolygonWF : public CPolygonWF {
public:
    xPolygonWF(CPolygon* polygon, BOOLEAN flag);
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Drag(const CPoint& p) override;
    const CPoint& GetDragOffset() const { return offset_; }
    const CPoint& GetDragStart() const { return start_; }

private:
    CPoint offset_;
    CPoint start_;
};

class xTrackWireFrame : public CWireFrame {
public:
    xTrackWireFrame(CView* owner, BOOLEAN flag);
    void SetHorizontalRange(float left, float right);
    void SetVerticalRange(float top, float bottom);
    CRect GetLimitRect() const { return limit_; }
    void SetLimitRect(const CRect& r) { limit_ = r; }
    short IsHorizontalOnly() const { return hOnly_; }
    short IsVerticalOnly() const { return vOnly_; }
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

protected:
    CRect limit_;
    short hOnly_ = 0;
    short vOnly_ = 0;
};
