// The graph frame: the sub-view on which every graph, axis, colour bar,
// image and plot is built. It maps world X and Y ranges onto its plot
// rectangle and a value range (Z) onto an output range, each linearly or
// through AsinhLog10, and lays out, resizes and re-scales the frames nested
// in it. Subclasses shrink the plot rectangle in Arrange.
#pragma once

#include "anomaly/sign/xAnmSignGraph.h"
#include "numeric/xWorldPoint.h"
#include "powerpp/shapes.h"
#include "powerpp/view.h"

#include <cstdint>

// Scale types.
inline constexpr std::int32_t kLogScale = 1;
inline constexpr std::int32_t kLinearScale = 2;

// Marker of a range end that is not set.
inline constexpr float kGraphUnset = 12345678.0f;

// log10(v + sqrt(v·v + 1)) in double precision: odd, 0 at 0, about
// log10(2v) for large v; −20 when the sum is not positive.
float AsinhLog10(float v);
// The exact inverse, (10^t − 10^−t) / 2.
float AsinhLog10Inverse(float t);

// The program-wide factor of the Y log multiplier (1 unless a window sets
// it while it lays out its graphs).
float GetGraphYLogFactor();
void SetGraphYLogFactor(float k);

// The title and label text of graphs: a CText that may be marked
// selectable (a click on it then sends 1100012).
class xGraphText : public CText {
public:
    xGraphText(CSubview* enclosure, const CRect& frame, const RWCString& text);
    xGraphText(CSubview* enclosure, const CPoint& origin, const RWCString& text);
    xGraphText(const xGraphText& other);

    void SetSelectable(short flag);
    short IsSelectableMark() const { return mark_; }
    BOOLEAN DoCommand(long id, void* data = nullptr) override;
    // A click sends the text's command (1100012 while selectable).
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    void SetText(const RWCString& text) override;
    void SetTitle(const RWCString& text) override;

private:
    short mark_ = 0;
};

class xGraphFrame : public CSubview, public xAnmSignGraph {
    PP_DECLARE_TYPE(xGraphFrame)
public:
    xGraphFrame(CSubview* enclosure, const CRect& frame);
    // Nested in a parent frame: over its plot rectangle (all-zero world
    // rectangle) or over the parent's view of the world rectangle.
    xGraphFrame(xGraphFrame* parent, const xWorldRect& world);
    ~xGraphFrame() override;

    virtual void SetTitleAndDraw(const RWCString& text);
    // The title, its text frame fitted to the text, centred over the frame.
    void SetTitleAndFit(const RWCString& text);
    virtual void ResizeFrame(const CRect& frame);
    virtual void SetXScaleType(std::int32_t type);
    virtual void SetYScaleType(std::int32_t type);
    virtual void SetZScaleType(std::int32_t type);
    virtual CPoint WorldToView(const xWorldPoint& p) const;
    virtual CRect WorldRectToView(const xWorldRect& r) const;
    virtual CPoint WorldToPlot(const xWorldPoint& p) const;
    virtual CRect WorldRectToPlot(const xWorldRect& r) const;
    virtual void Arrange(std::int32_t flag);

    void Size(const CRect& frame) override;
    void SetOrigin(const CPoint& offset) override;
    // Points kept in window co-ordinates follow the frame wherever its
    // global origin goes (its own move, its enclosure's, a move into
    // another window such as a print page).
    void GlobalFrameChanged() override;
    void SetTitle(const RWCString& text) override;

    // Ranges.
    void SetXRange(float start, float end);
    void SetYRange(float start, float end);
    void SetWStartX(float v) { SetXRange(v, xEnd_); }
    void SetWEndX(float v) { SetXRange(xStart_, v); }
    void SetWStartY(float v) { SetYRange(v, yEnd_); }
    void SetWEndY(float v) { SetYRange(yStart_, v); }
    float GetWStartX() const { return xStart_; }
    float GetWEndX() const { return xEnd_; }
    float GetWStartY() const { return yStart_; }
    float GetWEndY() const { return yEnd_; }
    float GetXLow() const { return xEnd_ < xStart_ ? xEnd_ : xStart_; }
    float GetXHigh() const { return xEnd_ > xStart_ ? xEnd_ : xStart_; }
    float GetYLow() const { return yEnd_ < yStart_ ? yEnd_ : yStart_; }
    float GetYHigh() const { return yEnd_ > yStart_ ? yEnd_ : yStart_; }
    xWorldRect GetWorldFrame() const { return xWorldRect(xStart_, yStart_, xEnd_, yEnd_); }
    void SetWorldFrame(const xWorldRect& r);
    void SetZRange(float start, float end);
    void SetWStartZ(float v) { SetZRange(v, zEnd_); }
    void SetWEndZ(float v) { SetZRange(zStart_, v); }
    float GetWStartZ() const { return zStart_; }
    float GetWEndZ() const { return zEnd_; }
    void SetOutputRangeZ(float start, float end);
    void SetOutputStartZ(float v) { SetOutputRangeZ(v, outEnd_); }
    void SetOutputEndZ(float v) { SetOutputRangeZ(outStart_, v); }
    float GetOutputStartZ() const { return outStart_; }
    float GetOutputEndZ() const { return outEnd_; }
    float GetXScale() const { return xScale_; }
    float GetYScale() const { return yScale_; }
    float GetZScale() const { return zScale_; }
    float GetXLogScale() const { return xLogScale_; }
    float GetYLogScale() const { return yLogScale_; }
    float GetXLogMultiplier() const { return xMult_; }
    float GetYLogMultiplier() const { return yMult_; }
    std::int32_t GetXScaleType() const { return xType_; }
    std::int32_t GetYScaleType() const { return yType_; }
    std::int32_t GetZScaleType() const { return zType_; }
    CRect GetFrameRect() const { return plot_; }
    void SetPlotRect(const CRect& r) { plot_ = r; }
    xGraphText* GetTitleText() const { return title_; }
    void OffsetTitle(const CPoint& offset);
    void SetFollowParentScale(short flag) { follow_ = flag; }
    short GetFollowParentScale() const { return follow_; }

    // Conversions.
    float WorldToPlotX(float x) const;
    float WorldToPlotY(float y) const;
    float WorldToPlotZ(float v) const;
    float WorldToOutputZ(float v) const { return WorldToPlotZ(v) + outStart_; }
    float WorldToViewX(float x) const { return plot_.left + WorldToPlotX(x) + 1; }
    float WorldToViewY(float y) const { return plot_.top + WorldToPlotY(y) + 1; }
    float ViewToWorldX(float v) const;
    float ViewToWorldY(float v) const;
    xWorldPoint ViewToWorld(const CPoint& p) const { return xWorldPoint(ViewToWorldX(p.x), ViewToWorldY(p.y), 0); }
    xWorldRect ViewRectToWorld(const CRect& r) const;
    // Window co-ordinates as a toolkit point (logical, cut to whole
    // pixels), kept for drawing straight on the window through the units.
    PNT WorldToNative(const xWorldPoint& p) const;
    // The plot rectangle's top-left corner in the frame's own co-ordinates.
    CPoint GetPlotOrigin() const;
    float GetTextWidth(const CFont& font, const RWCString& text) const;
    float GetTextHeight(const CFont& font) const;

    // Where anomaly symbols placed on the frame stand; they show within the
    // whole frame (its margins with the axes included).
    CPoint SignWorldToPlot(float x, float y) const override { return WorldToPlot(xWorldPoint(x, y, 0)); }
    CPoint SignGlobalOrigin() const override;
    CRect SignFrameRect() const override;

    // Recursive operations: this frame, then every nested frame.
    void ArrangeAll(std::int32_t flag);
    void ResizeAll(const CRect& frame);
    void SetXScaleTypeAll(std::int32_t type);
    void SetYScaleTypeAll(std::int32_t type);
    void SetZScaleTypeAll(std::int32_t type);
    void SetFollowParentScaleAll(short flag);

protected:
    // Moves the points kept in window co-ordinates by how far the global
    // origin went.
    virtual void MoveWindowPoints(const CPoint&) {}
    // The title is replaced by subclasses that lay it out themselves.
    void ReplaceTitle(xGraphText* title);
    template <class F> void ForNested(F f) {
        std::vector<CView*> views = GetSubviews();
        for (CView* v : views)
            if (PPCanCast<xGraphFrame>(v)) f(static_cast<xGraphFrame*>(v));
    }
    void ApplyXScales();
    void ApplyYScales();
    void ApplyZScales();

    CRect plot_;
    float xStart_ = kGraphUnset, xEnd_ = kGraphUnset;
    float yStart_ = kGraphUnset, yEnd_ = kGraphUnset;
    float zStart_ = kGraphUnset, zEnd_ = kGraphUnset;
    float xScale_ = 0, yScale_ = 0, zScale_ = 0;
    float xLogStart_ = 0, xLogEnd_ = 0, yLogStart_ = 0, yLogEnd_ = 0, zLogStart_ = 0, zLogEnd_ = 0;
    float xLogScale_ = 0, yLogScale_ = 0, zLogScale_ = 0;
    float outStart_ = kGraphUnset, outEnd_ = kGraphUnset;
    std::int32_t xType_ = kLinearScale, yType_ = kLinearScale, zType_ = kLinearScale;
    short follow_ = 1;
    xGraphText* title_ = nullptr;
    float xMult_ = 100, yMult_ = 100;

private:
    void MakeTitle();
    CPoint globalOrigin_;   // where the window points were last taken to
};
