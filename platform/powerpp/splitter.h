// Views split into panes by bars the user drags. Each pane is a sub-view;
// a view put into a pane follows it when a bar moves or the splitter is
// resized. The pointer over a bar shows the splitter's cursor.
//
// CSplitter lays its panes side by side or one above another; the plain
// constructor makes the two side-by-side panes of a tree beside its pages.
// CHorizontalFixedSplitter (panes side by side) and CVerticalFixedSplitter
// (panes one above another) have a fixed number of panes of equal size at
// the start and a bar of the given width between neighbours.
#pragma once

#include "powerpp/view.h"

#include <vector>

class CSplitter : public CSubview {
    PP_DECLARE_TYPE(CSplitter)
public:
    static constexpr float kBarWidth = 4;

    // Two panes side by side, the bar at the split position (0: the
    // middle), the cursor shown over the bar. The pane count is taken as
    // given (at least one pane).
    CSplitter(CSubview* enclosure, const CRect& frame, int panes, int cursor, float split = 0);
    ~CSplitter() override;

    int GetNumPanes() const { return static_cast<int>(panes_.size()); }
    // Pane i, null outside 0..panes - 1.
    CSubview* GetPane(int i) const;
    // The view fills pane i (a view there before is deleted).
    void SetPaneView(int i, CView* view);
    CView* GetPaneView(int i) const;
    // The first bar's position (along the splitting direction).
    float GetSplit() const { return bars_.empty() ? 0 : bars_.front(); }
    void SetSplit(float x) { SetBarPosition(0, x); }
    // Bar i lies between panes i and i + 1; its position is kept between
    // its neighbours.
    float GetBarPosition(int i) const;
    void SetBarPosition(int i, float pos);
    float GetBarWidth() const { return barWidth_; }
    bool IsSideBySide() const { return sideBySide_; }
    int GetCursor() const { return cursor_; }

    void Size(const CRect& frame) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void Draw(const CRect& clip) override;

protected:
    // n equal panes (at least one) with bars of the given width.
    CSplitter(CSubview* enclosure, const CRect& frame, int panes, float barWidth, int cursor, bool sideBySide);
    // Sizes the panes between the bars.
    void Layout();
    // The length of the frame along the splitting direction.
    float Extent() const;
    // The bar under the local point, -1 when none.
    int BarAt(const CPoint& p) const;
    // The rectangle of pane i for bar positions as they stand.
    CRect PaneRect(int i) const;

private:
    void MakePanes(int n);
    float Along(const CPoint& p) const { return sideBySide_ ? p.x : p.y; }

    std::vector<CSubview*> panes_;
    std::vector<float> bars_;
    float barWidth_ = kBarWidth;
    int cursor_;
    bool sideBySide_ = true;
    int dragging_ = -1;
};

// The panes of the class library's fixed splitters: made at the start,
// filled with IFixedPane.
class CFixedSplitter : public CSplitter {
    PP_DECLARE_TYPE(CFixedSplitter)
public:
    // Nothing to do past construction: the panes exist from the start.
    void IFixedSplitter() {}
    // The rectangle of pane i in the splitter's co-ordinates (empty outside
    // the panes).
    CRect GetPaneCreationSize(int i) const;
    // Puts a view made in the splitter into pane i, keeping where it lies
    // over the pane (so an inset stays), glued to all sides. The two size
    // rectangles of the library's call leave the pane free when they are
    // the maximal rectangle, as every caller passes them.
    void IFixedPane(int i, CView* view, const CRect& minimum = MaxRect(), const CRect& maximum = MaxRect());

protected:
    using CSplitter::CSplitter;
};

class CHorizontalFixedSplitter : public CFixedSplitter {
    PP_DECLARE_TYPE(CHorizontalFixedSplitter)
public:
    CHorizontalFixedSplitter(CSubview* enclosure, const CRect& frame, int panes, float sash, int cursor)
        : CFixedSplitter(enclosure, frame, panes, sash, cursor, true) {}
};

class CVerticalFixedSplitter : public CFixedSplitter {
    PP_DECLARE_TYPE(CVerticalFixedSplitter)
public:
    CVerticalFixedSplitter(CSubview* enclosure, const CRect& frame, int panes, float sash, int cursor)
        : CFixedSplitter(enclosure, frame, panes, sash, cursor, false) {}
};
