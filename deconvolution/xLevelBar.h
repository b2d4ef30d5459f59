// xLevelBar: one value between a minimum and a maximum shown as a filled
// bar, vertical or horizontal, with its title and both limits beside it.
// The deconvolution monitor shows the raw data's peak of the current record
// with one, as a percentage of the line's span.
//
// The bar lies in the view's frame (w x h): vertical from w/8 to w - w/1.7
// across and from h/4 to h - 3 down; horizontal from 0.1 w to 0.9 w across
// and from 0.5 h to 0.8 h down. Raising the value fills from the base up to
// it; lowering it clears only what lies beyond the new level.
#pragma once

#include "powerpp/view.h"
#include "xvt/xvt_type.h"

class xLevelBar : public CSubview {
public:
    xLevelBar(CSubview* parent, const CRect& frame);
    ~xLevelBar() override;

    // 1 vertical, any other value horizontal.
    void SetOrientation(int orientation);
    int GetOrientation() const { return orientation_; }
    void SetFillColour(COLOR c) { fill_ = c; }
    void SetTitle(const RWCString& t) override;
    // Equal limits become limit - 1 .. limit + 1; the value goes to the
    // minimum.
    void SetRange(const float& minimum, const float& maximum);
    virtual void SetValue(float v);
    void SetFrameFlag(std::int16_t on) { frame_ = on; }

    float GetMinimum() const { return min_; }
    float GetMaximum() const { return max_; }
    float GetValue() const { return value_; }
    const CRect& GetBarRect() const { return bar_; }

    void Draw(const CRect& clip) override;

private:
    void layout();
    void drawBackground();
    void drawTitle();
    void drawLabels();

    RWCString title_;
    int orientation_ = 1;
    COLOR fill_ = COLOR_GREEN;
    std::int16_t frame_ = 1;
    float min_ = 0.0f;
    float max_ = 0.0f;
    float value_ = 0.0f;
    CRect bar_;
};
