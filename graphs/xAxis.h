// Annotated axes: a line between two points of a parent frame with ticks
// and labels at automatic (linear or logarithmic) or given values, drawn as
// one polyline in window co-ordinates.
#pragma once

#include "graphs/xGraphFrame.h"
#include "numeric/FloatArray.h"

#include <vector>

// Tick sides.
inline constexpr short kTicksLeft = 1;
// The side flags are separate bits and are tested with masks: xColorBar::Arrange treats left and
// up as one direction and right and down as the other. A new flag needs a bit of its own.
inline constexpr short kTicksRight = 2;
inline constexpr short kTicksUp = 4;
inline constexpr short kTicksDown = 8;
inline constexpr short kLabelsCentred = 16;

class xAxis : public xGraphFrame {
public:
    // The ends can be given as view points or as world points of the parent. The parent pointer is
    // kept and later dereferenced without a check, so the parent has to outlive the axis.
    xAxis(xGraphFrame* parent, const CPoint& viewStart, const CPoint& viewEnd);
    xAxis(xGraphFrame* parent, const xWorldPoint& start, const xWorldPoint& end);
    ~xAxis() override;

    void Assign(const xAxis& other);

    virtual void SetEndPoints(const xWorldPoint& start, const xWorldPoint& end);
    virtual void ApplyTitleStyle();
    virtual float HitDistance(const CPoint& windowPoint) const;
    virtual void DrawAnnotation(short flag);
    virtual RWCString BuildFormat();
    virtual void PlaceTitle();
    // Virtual so that a derived axis can detach itself from the parent's scale: xColorBar returns
    // 0 whatever the parent.
    virtual std::int32_t GetAxisScaleType(xGraphFrame* parent);
    virtual void SyncWithParent();
    virtual int ComputeAnnotation(float value, int index, float dh, float dv);

    void Arrange(std::int32_t flag) override;
    // Deliberately empty: a resize request arriving here changes nothing in the axis.
    void ResizeFrame(const CRect&) override {}
    void SetTitleAndDraw(const RWCString& text) override;
    void Draw(const CRect& clip) override;
    // Goes straight to CView::Size and so bypasses any sizing done by xGraphFrame.
    void Size(const CRect& frame) override { CView::Size(frame); }
    BOOLEAN HitTest(const CPoint& p) const override;
    BOOLEAN DoCommand(long id, void* data = nullptr) override;
    void MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

    // Only stores the length. The colour bar also takes its box thickness from it, at its next
    // Arrange.
    void SetTickLength(int n) { tickLength_ = n; }
    int GetTickLength() const { return tickLength_; }
    // A negative count is stored as 0.
    void SetMinorTicks(int n) { minor_ = n < 0 ? 0 : n; }
    int GetMinorTicks() const { return minor_; }
    void SetMajorTicksDouble(short f) { majorDouble_ = f; }
    short GetMajorTicksDouble() const { return majorDouble_; }
    // Returns the axis itself, so that further calls can be chained to it.
    xAxis* ShowTicks(short on) {
        shown_ = on;
        return this;
    }
    short IsAnnotationShown() const { return shown_; }
    // The start may be larger than the end for a reversed axis. Code that needs ordered limits
    // uses GetMin and GetMax: start 10 and end 2 give 2 and 10.
    void SetStartValue(float v) { startValue_ = v; }
    float GetStartValue() const { return startValue_; }
    void SetEndValue(float v) { endValue_ = v; }
    float GetEndValue() const { return endValue_; }
    float GetMin() const { return startValue_ < endValue_ ? startValue_ : endValue_; }
    float GetMax() const { return startValue_ > endValue_ ? startValue_ : endValue_; }
    void SetTickSide(short s) { side_ = s; }
    short GetTickSide() const { return side_; }
    void SetInterval(float v) { interval_ = v; }
    float GetInterval() const { return interval_; }
    void SetLabelFormat(const RWCString& f) { format_ = f; }
    const RWCString& GetLabelFormat() const { return format_; }
    // The reference is to whichever array the scale selects at the moment of the call. One
    // obtained before useLog_ changes still refers to the other array.
    const FloatArray& GetAnnotationValues() const { return useLog_ ? logValues_ : linValues_; }
    const FloatArray& GetLinearValues() const { return linValues_; }
    const FloatArray& GetLogValues() const { return logValues_; }
    const xWorldPoint& GetStartPoint() const { return start_; }
    const xWorldPoint& GetEndPoint() const { return end_; }
    void SetTitleStyle(short flag);
    short GetOrientation() const { return horizontal_; }
    const std::vector<PNT>& GetPolyline() const { return pts_; }
    const std::vector<RWCString>& GetLabels() const { return labels_; }

    // A null pointer asks for automatic values; the colour table passes it when its scale is
    // linear or its lowest value has no logarithm.
    void SetAnnotation(const FloatArray* values);
    void SetLabels(const std::vector<RWCString>& labels);
    void SetAnnotationRange(float start, float end, float step);
    void RestoreAutomaticAnnotation();
    float ComputeInterval();
    void ComputeLinearAnnotation();
    void ComputeLogAnnotation();
    int MaxAnnotations();

protected:
    // A derived class that caches window co-ordinates must override this, call the base version
    // and shift its own points too, as xColorAxis and xColorBar do.
    void MoveWindowPoints(const CPoint& offset) override;
    void DrawLineAndLabels(WINDOW win);
    void BuildLabels();
    float LabelOffsetX(const RWCString& text, float width) const;
    float LabelOffsetY() const;
    void LabelOffset(const RWCString& text, float& dx, float& dy) const;
    void DrawLabel(const RWCString& text, int i, float dx, float dy);
    xGraphFrame* Parent() const { return parent_; }
    float AdjustInterval(float x);
    FloatArray& CurrentValues() { return useLog_ ? logValues_ : linValues_; }
    std::vector<RWCString>& Labels() { return labels_; }

    xGraphFrame* parent_;
    // World co-ordinates of the parent; they pass through parent_->WorldToNative before use as
    // pixels.
    xWorldPoint start_, end_;
    short side_ = 0;
    std::vector<PNT> pts_;
    bool useLog_ = false;
    FloatArray linValues_{0, 1};
    FloatArray logValues_{0, 1};
    int minor_ = 1;
    short labelsGiven_ = 0;
    std::vector<RWCString> labels_;
    short shown_ = 0;
    int tickLength_ = 0;
    RWCString format_;
    // Positive and different from each other, so a span and a logarithm exist before a range is
    // set.
    float startValue_ = 1.0f, endValue_ = 2.0f;
    float interval_ = 0;
    short majorDouble_ = 1;
    short horizontal_ = 1;
    CRect lastLabel_;
    CPoint viewStart_, viewEnd_;

private:
    void Init(const CPoint& vs, const CPoint& ve);
};

// An axis with labels of its own: string i is written at tick i.
class xGrAxis : public xAxis {
public:
    using xAxis::xAxis;
    ~xGrAxis() override;
    // Takes an xGrAxis and therefore hides xAxis::Assign instead of overriding it. A call through
    // an xAxis reference runs the base version, which cannot reach strings_.
    virtual void Assign(const xGrAxis& other);
    void DrawAnnotation(short flag) override;
    void SetLabelStringList(const FloatArray& values, const std::vector<RWCString>& strings);
    const std::vector<RWCString>& GetStrings() const { return strings_; }

private:
    // Separate from labels_ of the base: GetStrings returns these, GetLabels the others.
    std::vector<RWCString> strings_;
};

// The axis box of two view points, at least 5 pixels each way.
CRect FrameFromEndPoints(const CPoint& a, const CPoint& b);
