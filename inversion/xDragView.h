// The small views of the inversion displays: a coloured marker at a world
// point of a graph port that follows the point it is told, and the line
// shape a body's picture is drawn with, whose wire frame keeps the offset
// of a drag from the press point.
#pragma once

#include "graphs/x2DGPort.h"
#include "numeric/xWorldPoint.h"
#include "powerpp/shapes.h"
#include "powerpp/wireframe.h"
#include "xvt/xvt_type.h"

#include <cstdint>

namespace kst::inv {
inline constexpr long kReplaceCmd = 633;
inline constexpr long kStyleCmd = 645;
inline constexpr long kLinkedValueEvent = 13003;
inline constexpr long kRemovedEvent = 13100;
} // namespace kst::inv

class xIndicatorView : public CSubview {
public:
    // The marker of the world point on the port (red, style 0).
    xIndicatorView(x2DGPort* enclosure, const xWorldPoint& point);

    // The 8 x 8 box around the point's place on the port's plot.
    void PlaceFrame(const xWorldPoint& point);
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    // 13003 with a list of two values: the new X and Y; 13100 hides.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    void Draw(const CRect& clip) override;

    COLOR GetColor() const { return color_; }
    void SetColor(COLOR c) { color_ = c; }
    std::int16_t GetStyle() const { return style_; }
    const xWorldPoint& GetPoint() const { return point_; }

private:
    x2DGPort* port_;
    COLOR color_ = 0x01FF0000;
    std::int16_t style_ = 0;
    xWorldPoint point_;
};

class xDragFrame;

class xDragView : public CLine {
public:
    xDragView(CSubview* enclosure, const CPoint& from, const CPoint& to);
    // Only with an enclosure: turning on makes the drag frame once and
    // passes the call on; turning off passes it to a frame made before.
    CShape* SetDragging(BOOLEAN on) override;
    CShape* SetSizing(BOOLEAN on) override;
    xDragFrame* GetDragFrame() const;

private:
    void MakeFrame();
};

class xDragFrame : public CWireFrame {
public:
    explicit xDragFrame(CView* subject);
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Drag(const CPoint& p) override;
    // One step of the drag: the offset from the press point, the band
    // moved by the step in device pixels.
    void TrackTo(const CPoint& p);
    const CPoint& GetOffset() const { return offset_; }
    const CPoint& GetPressPoint() const { return press_; }
    // Whether the frame holds still (not dragging nor sizing).
    bool IsFixed() const { return !IsDragging() && !IsSizing(); }

private:
    CPoint offset_;
    CPoint press_;
};
