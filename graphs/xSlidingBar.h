// xSlidingBar: a vertical marker line over a graph that the user drags
// along the graph's horizontal axis to choose a value between a low and a
// high limit. A title stands at the top of the line and the value as text
// beside it. The bar draws in exclusive-or mode, so drawing the same
// picture twice removes it: every change erases the old picture and draws
// the new one.
//
// Events to the bound objects: 20208 with the value (a float) on every
// move, 20210 and 20211 in addition when the bar reports a new low or high
// limit, 1100013 when the mouse button is released (an integer value when
// the value is whole), 20212 when it goes with the announce flag set.
// Events it takes (controller 0): 20209 move, 20210 low, 20211 high, 20213
// hide and join the sender's list (with the hide flag set). A move that
// comes back while the bar is telling its own (a holder bound both ways)
// is not told again. A bar given a command sends it, with itself as data,
// on every release.
#pragma once

#include "graphs/xGraphFrame.h"

#include <cstdint>

inline constexpr long kBarMovedEvent = 20208;
inline constexpr long kBarMoveToEvent = 20209;
inline constexpr long kBarLowEvent = 20210;
inline constexpr long kBarHighEvent = 20211;
inline constexpr long kBarGoneEvent = 20212;
inline constexpr long kBarClearEvent = 20213;
inline constexpr long kBarReleasedEvent = 1100013;

class xSlidingBar : public xGraphFrame {
    PP_DECLARE_TYPE(xSlidingBar)
public:
    explicit xSlidingBar(xGraphFrame* graph);
    ~xSlidingBar() override;

    void MoveMarker(float v);
    void SetLow(float v);
    void SetHigh(float v);
    float GetValue() const { return value_; }
    void SetMarkerColor(COLOR c) { markerColor_ = c; }
    void SetTextColor(COLOR c) { textColor_ = c; }
    void SetTextOffset(const CPoint& p) { textOffset_ = p; }
    void SetValueFormat(const RWCString& f) { format_ = f; }
    void SetValueFactor(float f) { factor_ = f; }
    void SetValuePlacement(long p) { placement_ = p; }
    void SetReportLow(short on) { reportLow_ = on; }
    void SetReportHigh(short on) { reportHigh_ = on; }
    void SetDetachFlags(short announce, short hide) {
        announce_ = announce;
        hide_ = hide;
    }
    void SetTitle(const RWCString& title) override;

    const CPoint& GetMarkerPoint() const { return marker_; }
    const CRect& GetTitleBox() const { return titleBox_; }
    long GetLowPixel() const { return lowPixel_; }
    long GetHighPixel() const { return highPixel_; }
    float GetHitTolerance() const { return tolerance_; }
    short GetLineWidth() const { return lineWidth_; }
    bool IsDragging() const { return dragging_ != 0; }
    // Where a text of width w starts relative to the marker's x.
    float PlacementOffset(float w) const;

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    void SetOrigin(const CPoint& offset) override;
    BOOLEAN HitTest(const CPoint& p) const override;
    void ResizeFrame(const CRect& frame) override;

protected:
    virtual void DrawMarkerLine(CDrawingContext& dc);
    virtual void DrawTitle(CDrawingContext& dc);
    virtual void DrawHook(CDrawingContext&) {}
    virtual void DrawValue(CDrawingContext& dc);

private:
    // The picture drawn now in exclusive-or (again, to erase it); Erase
    // and Redraw only when it is on the window or not.
    void Paint();
    void Erase();
    void Redraw();
    void MoveMarkerTo(float px);
    float ClipX(float v) const;
    void Tell(float v);
    CFont DrawingFont() const;

    COLOR markerColor_ = 0x01FF0000;
    COLOR textColor_ = 0x01FF0000;
    CPoint textOffset_{2, 40};
    RWCString format_ = "%g";
    float factor_ = 1.0f;
    short reportLow_ = 0;
    short reportHigh_ = 0;
    CFont measure_{"courier", XVT_FS_NONE, 8};
    CPoint marker_;
    CRect titleBox_;
    short dragging_ = 0;
    short announce_ = 0;
    short hide_ = 0;
    long titleWidth_ = 2;
    long textHeight_ = 0;
    long placement_ = 16;
    float tolerance_ = 2.0f;
    long lowPixel_ = 0;
    long highPixel_ = 0;
    short lineWidth_ = 1;
    float value_ = 0;
    bool shown_ = false;
    bool telling_ = false;
};
