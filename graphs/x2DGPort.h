// The graph port: a horizontally scrolling strip on which curves are drawn
// against a world X range (fiducial, distance) and a world Y range, with
// edge labels that show the label value at the visible part's ends, an
// optional reference line and a value read-out; its curves keep their
// points in window pixels, so scrolling only moves them. The drag view
// under it pans with Shift-drag and keeps other views in step through its
// notifications.
#pragma once

#include "graphs/xPolygon.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/scroller.h"
#include "powerpp/shapes.h"
#include "powerpp/wireframe.h"

#include <vector>

// Notifications of the drag view: a drag step right (30000) or left
// (30001) by the value's units, and the new scroll origin (30002, a list of
// two floats).
inline constexpr long kDragRightEvent = 30000;
inline constexpr long kDragLeftEvent = 30001;
inline constexpr long kScrolledEvent = 30002;

class xDragScroller : public CScroller {
public:
    xDragScroller(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight);
    ~xDragScroller() override;

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Size(const CRect& frame) override;
    void HScroll(int event, int position) override;
    // Scrolls with a fractional position (drag steps and notifications).
    void HScrollBy(int event, float position);
    void ScrollViews(const CPoint& origin) override;

    float GetScrollOffset() const;
    float GetHScrollBarHeight() const;
    BOOLEAN IsDragging() const { return dragging_; }

private:
    CPoint lastDrag_;
    BOOLEAN dragging_ = FALSE;
    bool scrolling_ = false;
};

class x2DGPort;

class x2DCurve : public CShape {
public:
    explicit x2DCurve(x2DGPort* port);
    ~x2DCurve() override;

    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    void Size(const CRect& frame) override;
    void SetOrigin(const CPoint& offset) override;
    virtual void SetData(FloatMatrix* m);
    virtual void BuildPoints();
    virtual void CreateHandles() {}

    void SetXArray(FloatArray* a, BOOLEAN copy);
    void SetYArray(FloatArray* a, BOOLEAN copy);
    // A Y array over the caller's buffer, indices 1..count.
    void SetYValues(float* buffer, int count);
    FloatArray* GetXArray() const { return x_; }
    FloatArray* GetYArray() const { return y_; }
    float GetXMin() const;
    float GetXMax() const;
    float GetYMin() const;
    float GetYMax() const;
    void SetColor(COLOR c);
    void SetMarkers(short on) { markers_ = on; }
    short GetMarkers() const { return markers_; }
    void Clear();
    x2DGPort* GetPort() const { return port_; }
    const std::vector<PNT>& GetPoints() const { return points_; }
    const CRect* GetReadOutRect() const { return readOut_; }

protected:
    void EraseReadOut();
    void SetSlot(FloatArray*& slot, BOOLEAN& owned, FloatArray* a, BOOLEAN copy);
    friend class x2DGPort;
    void FollowRanges(bool x, bool y);

    x2DGPort* port_;
    CRect* readOut_ = nullptr;
    short markers_ = 0;
    std::vector<PNT> points_;
    FloatArray* x_ = nullptr;
    FloatArray* y_ = nullptr;
    BOOLEAN xOwned_ = FALSE;
    BOOLEAN yOwned_ = FALSE;
};

// Pairs of X positions as short horizontal segments (time windows).
class x2DSegmentCurve : public x2DCurve {
public:
    using x2DCurve::x2DCurve;
    void Draw(const CRect& clip) override;
    void SetData(FloatMatrix* m) override;
};

// A curve with two draggable chord lines (a centre and an end band).
class x2DBandCurve : public x2DCurve {
public:
    explicit x2DBandCurve(x2DGPort* port);
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void BuildPoints() override;
    void CreateHandles() override;
    void SetBand(int centre, int end, int halfWidth) {
        centre_ = centre;
        end_ = end;
        half_ = halfWidth;
    }
    void GetBand(int& centre, int& end, int& halfWidth) const {
        centre = centre_;
        end = end_;
        halfWidth = half_;
    }
    int IndexAtPixel(float column) const;

private:
    int centre_ = 0, end_ = 0, half_ = 0;
    CLine* left_ = nullptr;
    CLine* right_ = nullptr;
};

// A circle that shows its value while the pointer is over it.
class x2DValueCircle : public CCircle {
public:
    x2DValueCircle(CSubview* enclosure, const CPoint& centre, float radius, long value);
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    CText* label_ = nullptr;
    long value_;
};

// A line sketch pad over a port: it sketches only with Control held.
class x2DPortSketchPad : public CSketchPad {
public:
    x2DPortSketchPad(x2DGPort* port, const CRect& frame);
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
};

// The five fields of SetAxisInfo, in order.
struct x2DAxisInfo {
    float labelStart = 0;
    float labelEnd = 0;
    RWCString format = "%g";
    RWCString prefix;
    BOOLEAN labelsAbove = FALSE;
};

class x2DGPort : public xDragScroller {
public:
    x2DGPort(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight);
    ~x2DGPort() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void Show() override;
    void Hide() override;
    void Draw(const CRect& clip) override;
    void Size(const CRect& frame) override;
    void EnlargeToFit(const CRect&) override {}
    void ScrollViews(const CPoint& origin) override;
    virtual CPoint GetWStartPoint();
    virtual CPoint GetWEndPoint();

    void AddCurve(x2DCurve* curve, BOOLEAN redraw);
    void RemoveCurve(x2DCurve* curve, BOOLEAN redraw);
    void RemoveSubview(CView* v);
    const std::vector<x2DCurve*>& GetCurves() const { return curves_; }
    x2DCurve* GetCurrentCurve() const { return current_; }
    void SetXRange(float min, float max);
    void SetYRange(float min, float max);
    BOOLEAN GetXRange(float& min, float& max);
    BOOLEAN GetYRange(float& min, float& max);
    float GetXUnitsPerPixel();
    float GetYUnitsPerPixel();
    void SetXArray(FloatArray* a, BOOLEAN copy);
    FloatArray* GetXArray() const { return xPositions_; }
    void SetAxisInfo(const x2DAxisInfo& info);
    void SetReferenceLine(float y) {
        refOn_ = TRUE;
        refY_ = y;
    }
    void EnableCrossCursor() { cross_ = TRUE; }
    void DisableCrossCursor() { cross_ = FALSE; }
    BOOLEAN IsCrossCursorOn() const { return cross_; }
    void Refresh(BOOLEAN redraw);
    void ZoomX(float factor, float unused = 1.0f);
    void ScrollToPosition(float labelValue);
    BOOLEAN IsPositionHidden(float labelValue, int = 0);
    BOOLEAN IsPositionVisible(float labelValue) { return !IsPositionHidden(labelValue); }
    int GetSampleAt(float column);
    float GetSamplePixel(int index);
    float LabelAtPixel(float column);
    float LabelAtVirtualPixel(float column) const;
    float XAtPixel(float column);
    float YAtPixel(float row) const;
    float PixelOfX(float x) const;
    float PixelOfLabel(float value) const;
    void BuildLabels();
    void UpdateLabels();
    void DeleteLabels();
    CText* GetStartLabel() const { return startLabel_; }
    CText* GetEndLabel() const { return endLabel_; }
    void StartSketch(long command);
    x2DPortSketchPad* GetSketchPad() const { return sketchPad_; }
    float GetYMinValue() const { return yMin_; }
    float GetYMaxValue() const { return yMax_; }
    // A curve going away leaves the list.
    void ForgetCurve(x2DCurve* curve);

private:
    BOOLEAN cross_ = FALSE;
    float labelStart_ = 0, labelEnd_ = 0;
    RWCString format_ = "%g";
    float xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
    FloatArray* xPositions_ = nullptr;
    BOOLEAN xOwned_ = FALSE;
    std::vector<x2DCurve*> curves_;
    x2DCurve* current_ = nullptr;
    BOOLEAN labelsAbove_ = FALSE;
    RWCString prefix_;
    CText* startLabel_ = nullptr;
    CText* endLabel_ = nullptr;
    x2DPortSketchPad* sketchPad_ = nullptr;
    BOOLEAN refOn_ = FALSE;
    float refY_ = 0;
    float yMargin_ = 0.2f;
};
