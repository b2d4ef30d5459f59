// Drawn views: static text, rectangles and lines.
#pragma once

#include "powerpp/view.h"

#include <vector>

// Text placement.
inline constexpr int PLACE_LEFT = 1;
inline constexpr int PLACE_RIGHT = 2;
inline constexpr int PLACE_CENTER = 3;

// Static text in the view's environment (font, foreground colour; the
// background only when opaque). Lines split at line feeds.
class CText : public CView {
    PP_DECLARE_TYPE(CText)
public:
    // Sized to the text.
    CText(CSubview* enclosure, const CPoint& origin, const RWCString& text);
    CText(CSubview* enclosure, const CRect& frame, const RWCString& text);

    const RWCString& GetText() const { return text_; }
    virtual void SetText(const RWCString& text);
    void SetPlacement(int placement);
    int GetPlacement() const { return placement_; }
    void SetOpaque(BOOLEAN on) { opaque_ = on; }
    BOOLEAN IsOpaque() const { return opaque_; }
    // Sizes the frame to the text (keeping the top-left corner).
    void FitToText();
    // Fits the frame to the text on every SetText.
    void SetAutoSize(BOOLEAN on) { autoSize_ = on; }
    void SetEnvironment(const CEnvironment& env, BOOLEAN redraw = TRUE) override;
    void Draw(const CRect& clip) override;

private:
    RWCString text_;
    int placement_ = PLACE_LEFT;
    BOOLEAN opaque_ = FALSE;
    BOOLEAN autoSize_ = FALSE;
};

// A rectangle outlined with the pen and filled with the brush.
class CRectangle : public CSubview {
    PP_DECLARE_TYPE(CRectangle)
public:
    CRectangle(CSubview* enclosure, const CRect& frame);
    void SetRounded(BOOLEAN on) { rounded_ = on; }
    void Draw(const CRect& clip) override;

private:
    BOOLEAN rounded_ = FALSE;
};

// A picture (an image drawn at the view's top-left corner).
class CPictureView : public CView {
    PP_DECLARE_TYPE(CPictureView)
public:
    CPictureView(CSubview* enclosure, const CRect& frame, const CImage& image);
    const CImage& GetImage() const { return image_; }
    void Draw(const CRect& clip) override;

private:
    CImage image_;
};

class CWireFrame;

// A drawn shape the user may drag or size with the mouse: while dragging or
// sizing is on, a left mouse down hands the drag to the shape's wire frame
// (owned), which draws the rubber band and moves or sizes the shape when
// the button goes up.
class CShape : public CView {
    PP_DECLARE_TYPE(CShape)
public:
    CShape(CSubview* enclosure, const CRect& frame);
    ~CShape() override;

    // Turns dragging or sizing on or off; the first turn on makes a plain
    // wire frame. Each returns the shape.
    virtual CShape* SetDragging(BOOLEAN on);
    virtual CShape* SetSizing(BOOLEAN on);
    BOOLEAN IsDragging() const { return dragging_; }
    BOOLEAN IsSizing() const { return sizing_; }
    // Replaces the wire frame (the old one is deleted; ownership passes).
    void SetWireFrame(CWireFrame* wf);
    CWireFrame* GetWireFrame() const { return wf_; }

    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

private:
    CWireFrame* wf_ = nullptr;
    BOOLEAN dragging_ = FALSE;
    BOOLEAN sizing_ = FALSE;
};

// A line from one point to another (enclosure co-ordinates), with arrow
// heads at either end on request.
class CLine : public CShape {
    PP_DECLARE_TYPE(CLine)
public:
    CLine(CSubview* enclosure, const CPoint& from, const CPoint& to);
    // Arrows at the beginning and at the end, visibility, glue.
    void ILine(BOOLEAN arrowAtBegin, BOOLEAN arrowAtEnd, BOOLEAN visible, unsigned long glue);
    void SetArrows(BOOLEAN atBegin, BOOLEAN atEnd) { arrowBegin_ = atBegin; arrowEnd_ = atEnd; }
    BOOLEAN HasBeginArrow() const { return arrowBegin_; }
    BOOLEAN HasEndArrow() const { return arrowEnd_; }
    void SetPoints(const CPoint& from, const CPoint& to);
    const CPoint& GetBegin() const { return from_; }
    const CPoint& GetEnd() const { return to_; }
    // Moving the line moves both of its points.
    void Size(const CRect& frame) override;
    void Draw(const CRect& clip) override;

private:
    CPoint from_, to_;
    BOOLEAN arrowBegin_ = FALSE;
    BOOLEAN arrowEnd_ = FALSE;
};

// A circle: centre and radius (enclosure co-ordinates).
class CCircle : public CShape {
    PP_DECLARE_TYPE(CCircle)
public:
    CCircle(CSubview* enclosure, const CPoint& centre, float radius);
    CPoint GetCentre() const;
    float GetRadius() const { return GetFrame().Width() / 2; }
    void Draw(const CRect& clip) override;
};

// A filled polygon (enclosure co-ordinates); the frame is its bounding box.
class CPolygon : public CShape {
    PP_DECLARE_TYPE(CPolygon)
public:
    CPolygon(CSubview* enclosure, const CPoint* points, int count);
    CPolygon(CSubview* enclosure, const std::vector<CPoint>& points);
    const std::vector<CPoint>& GetPoints() const { return points_; }
    int GetCount() const { return static_cast<int>(points_.size()); }
    // New outline; the frame becomes its bounding box.
    virtual void SetPoints(const CPoint* points, int count);
    static CRect BoundsOf(const CPoint* points, int count);
    // Moving the polygon moves its points.
    void Size(const CRect& frame) override;
    void Draw(const CRect& clip) override;

private:
    std::vector<CPoint> points_;
};
