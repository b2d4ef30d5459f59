// A view that shows part of a larger virtual frame: its subviews lie on
// the virtual frame and move by the scrolling origin (0 or negative in each
// direction: the virtual frame's top-left corner relative to the view's).
#pragma once

#include "powerpp/view.h"

class CScroller : public CSubview {
    PP_DECLARE_TYPE(CScroller)
public:
    // A virtual frame of the given size (0: the view's own size).
    CScroller(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight);
    ~CScroller() override;

    // The virtual frame (0, 0, width, height) and the inner frame: the
    // visible area in local co-ordinates, less the scroll bars.
    const CRect& GetVirtualFrame() const { return virtual_; }
    virtual void SetVirtualFrame(float width, float height);
    CRect GetInnerFrame() const;
    // Grows the virtual frame to take in the rectangle (local co-ordinates).
    virtual void EnlargeToFit(const CRect& r);
    // Makes the virtual frame just hold the subviews (SetVirtualFrame with
    // the right and bottom edges of the subviews, unscrolled).
    virtual void ShrinkToFit();

    // The scrolling origin and the one last applied to the subviews (null
    // before the first scroll).
    const CPoint& GetScrollingOrigin() const { return origin_; }
    const CPoint* GetAppliedOrigin() const { return applied_ ? &appliedOrigin_ : nullptr; }
    // Moves the subviews by the change of origin and redraws.
    virtual void ScrollViews(const CPoint& origin);
    // Keeps the origin inside the virtual frame and the scroll bar in step.
    virtual void AdjustScrollBars();

    // Scrolling steps and the scroll bar: without a bar the view scrolls by
    // calls alone (line 3, page 30 unless set).
    void SetHScrollBar(BOOLEAN on) { hasHBar_ = on; }
    BOOLEAN HasHScrollBar() const { return hasHBar_; }
    // A vertical bar takes its width off the inner frame.
    void SetVScrollBar(BOOLEAN on) { hasVBar_ = on; }
    BOOLEAN HasVScrollBar() const { return hasVBar_; }
    void SetHIncrements(float line, float page) { hLine_ = line; hPage_ = page; }
    void SetVIncrements(float line, float page) { vLine_ = line; vPage_ = page; }
    float GetHLineIncrement() const { return hLine_; }
    float GetHPageIncrement() const { return hPage_; }
    float GetVLineIncrement() const { return vLine_; }
    float GetVPageIncrement() const { return vPage_; }
    void SetThumbTracking(BOOLEAN on) { thumbTracking_ = on; }
    BOOLEAN IsThumbTracking() const { return thumbTracking_; }

    void HScroll(int event, int position) override;
    void VScroll(int event, int position) override;
    void Size(const CRect& frame) override;
    void Draw(const CRect& clip) override;

    // Printing hooks: the whole virtual frame drawn through the print path.
    virtual void DoPrint();
    virtual void DoPrintDraw(const CRect& clip);

private:
    float Step(int event, float line, float page, float position, float current, float limit) const;
    CRect virtual_;
    CPoint origin_;
    CPoint appliedOrigin_;
    bool applied_ = false;
    BOOLEAN hasHBar_ = FALSE;
    BOOLEAN hasVBar_ = FALSE;
    BOOLEAN thumbTracking_ = FALSE;
    float hLine_ = 3, hPage_ = 30, vLine_ = 3, vPage_ = 30;
};
