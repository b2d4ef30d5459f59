// The sketch pad: a transparent view over a drawing on which the user drags
// out a rubber-band rectangle, or a band across the whole drawing that
// selects only an X range or only a Y range, with the selection's size in
// metres shown beside it. On release the pad sends its command; while that
// command is handled the owner reads the selected region.
#pragma once

#include "powerpp/wireframe.h"

#include <memory>
#include <vector>

class xSketchPad;

// Band modes.
inline constexpr std::int32_t kYBand = 0;
inline constexpr std::int32_t kXBand = 1;
inline constexpr std::int32_t kFreeRect = 2;

// The rubber band of a rectangle sketch: it frames and sizes a plain view
// of the pad's window.
class xSketchRectFrame : public CWireFrame {
public:
    explicit xSketchRectFrame(xSketchPad* pad);
    ~xSketchRectFrame() override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DrawWireFrame(int state) override;
    void DrawFrameGrabbers() override {}
    // The framed view (null once its window has deleted it).
    CView* GetFrameView() const { return view_; }
    void ViewGone();
    // The texts of the last band drawn (for its size labels).
    const std::vector<RWCString>& GetLabels() const { return labels_; }

protected:
    // The band being dragged cut to the limit, in window co-ordinates.
    CRect Limit() const;
    void Invert(const CRect& r, const std::vector<std::pair<CPoint, RWCString>>& texts);
    xSketchPad* pad_;
    CView* view_;
    std::vector<RWCString> labels_;
};

// A measured line across an X or a Y band.
class xSketchLineFrame : public xSketchRectFrame {
public:
    using xSketchRectFrame::xSketchRectFrame;
    void DrawWireFrame(int state) override;
    const CPoint& GetExtent() const { return extent_; }
    const CPoint& GetStart() const { return start_; }

private:
    CPoint extent_;
    CPoint start_;
};

// A polyline sketched point by point until a double click.
class xSketchPolylineFrame : public xSketchRectFrame {
public:
    using xSketchRectFrame::xSketchRectFrame;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) override {}
    void DrawWireFrame(int state) override;
    const std::vector<CPoint>& GetPoints() const { return points_; }

private:
    CPoint last_;
    CPoint current_;
    std::vector<CPoint> points_;
    short collecting_ = 0;
};

class xSketchPad : public CSubview {
    PP_DECLARE_TYPE(xSketchPad)
public:
    xSketchPad(CSubview* enclosure, const CRect& frame);
    ~xSketchPad() override;

    BOOLEAN ISketchPad(int type, BOOLEAN visible, unsigned long glue);
    void Disable() override;
    void Enable() override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    // The pad itself while it sketches everywhere, else the graph hit.
    CView* FindEventTarget(const CPoint& p) override;

    virtual void SetSketchType(int type);
    virtual int GetSketchType() const { return type_; }
    virtual void SetSketchEverywhere(short flag);
    virtual short IsSketchEverywhere() const { return everywhere_; }
    virtual CRect GetSketchedRegion() const;
    virtual CPoint GetStartPoint() const;
    virtual CPoint GetEndPoint() const;
    // A new array of the polyline's points (the caller frees it).
    virtual void GetPoints(CPoint*& points, int& count) const;
    virtual void SetBandMode(std::int32_t mode) { band_ = mode; }
    std::int32_t GetBandMode() const { return band_; }
    void SetXScale(float v) { xScale_ = v < 0 ? -v : v; }
    void SetYScale(float v) { yScale_ = v < 0 ? -v : v; }
    float GetXScale() const { return xScale_; }
    float GetYScale() const { return yScale_; }
    void SetAreaRect(const CRect& r) { area_ = r; }
    const CRect& GetAreaRect() const { return area_; }
    short IsSketching() const { return sketching_; }
    xSketchRectFrame* GetSketchFrame() const { return frame_.get(); }
    // The region the selection must stay in (window co-ordinates).
    CRect GetLimit() const;
    CRect GetWorldFrame() const { return GetSketchedRegion(); }

private:
    // While enabled and sketching everywhere, the pad takes the window's
    // mouse events over its area before its subviews.
    class Grab : public CMouseHandler {
    public:
        explicit Grab(xSketchPad* pad) : pad_(pad) {}
        BOOLEAN MouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) override;

    private:
        xSketchPad* pad_;
    };
    void Install();
    void Uninstall();
    [[noreturn]] void Fail(long error, int line) const;

    std::unique_ptr<xSketchRectFrame> frame_;
    short sketching_ = 0;
    int type_ = 0;
    short everywhere_ = 1;
    std::int32_t band_ = kFreeRect;
    CRect area_;
    float xScale_ = 1.0f, yScale_ = 1.0f;
    Grab grab_{this};
    CWindow* grabWindow_ = nullptr;
};
