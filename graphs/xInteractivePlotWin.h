// xInteractivePlotWin: a top-level data window for plots that follow a
// cursor. Its plot area, inside four margins, is cut into panes by fixed
// splitters; a pane can hold a tab control whose pages carry the plots.
// Two float notifiers hold the current position along the profile and the
// current sample (record) index, so views and sliders can be bound to them.
// The window's own surface takes no mouse or key input; the views inside
// it handle theirs.
#pragma once

#include "graphs/xProfileAxisType.h"
#include "ui/xAppWin.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFixedSplitter;
class xFloatNotifier;
class xTabCtrl;
class xTabPage;

// Command of a native selection list.
inline constexpr long kSelectionListCmd = 104;

class xInteractivePlotWin : public xDataWin {
public:
    xInteractivePlotWin(CDocument* doc, const CRect& frame, const RWCString& title,
                        long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC,
                        int menubarId = 9001, WINDOW parent = NULL_WIN);
    ~xInteractivePlotWin() override;

    // 0 the arrow; 1..5 the cursors 5150..5154 (4 and 5 have no picture of
    // their own and show the arrow). Another mode is kept and leaves the
    // cursor as it is; the current mode changes nothing.
    void SetCursorMode(std::uint32_t mode);
    std::uint32_t GetCursorMode() const { return cursorMode_; }

    // A splitter of n panes over the plot area (the frame less the margins,
    // inset by 2), made current and kept; null when it cannot be made.
    CFixedSplitter* CreateHorizontalSplitter(int n);
    CFixedSplitter* CreateVerticalSplitter(int n);
    CFixedSplitter* GetSplitter() const { return current_; }
    CFixedSplitter* GetSplitterAt(int i) const;
    int GetNumSplitters() const { return static_cast<int>(splitters_.size()); }
    void ClearSplitters();
    std::int32_t GetPaneCount() const { return paneCount_; }
    // Pane i of the current splitter (empty without one).
    CRect GetPaneRect(int i) const;

    // A tab control over pane `pane` of splitter `splitter` (made current),
    // inset by 3; it becomes the window's tab control. Nothing without
    // such a splitter.
    xTabCtrl* CreateTabs(int splitter, int pane, const CRect& minimum, const CRect& maximum);
    xTabCtrl* GetTabCtrl() const { return tabs_; }
    // A page of that name on the tab control, laid out again when arrange
    // is set; null without a tab control.
    xTabPage* AddTab(const RWCString& name, bool arrange);
    xTabPage* FindTab(const RWCString& name) const;
    // Tab i (the first is 1).
    xTabPage* GetTab(long i) const;
    // The current splitter's view with the id, null without a splitter.
    CView* FindPaneView(long id) const;

    xFloatNotifier* GetPositionNotifier() const { return position_; }
    xFloatNotifier* GetSampleIndexNotifier() const { return sampleIndex_; }
    const xProfileAxisType& GetProfileAxis() const { return axis_; }
    void SetProfileAxisType(const xProfileAxisType& t) { axis_ = t; }
    float GetLeftMargin() const { return left_; }
    float GetTopMargin() const { return top_; }
    float GetRightMargin() const { return right_; }
    float GetBottomMargin() const { return bottom_; }
    void SetMargins(float left, float top, float right, float bottom);
    // The last text read from a selection list (command 104).
    const RWCString& GetSelectionText() const { return selection_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) override {}
    void MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) override {}
    void MouseMove(const CPoint&, short, BOOLEAN, BOOLEAN) override {}
    void MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) override {}
    BOOLEAN DoKey(int, BOOLEAN, BOOLEAN) override { return FALSE; }
    // Deletes the two notifiers (a bound position closes what depends on
    // it), then closes as a data window.
    BOOLEAN Close() override;

protected:
    CFixedSplitter* AddSplitter(CFixedSplitter* s, int n);
    CRect SplitterArea() const;

    xFloatNotifier* position_ = nullptr;
    xFloatNotifier* sampleIndex_ = nullptr;
    xProfileAxisType axis_;
    float left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    std::uint32_t cursorMode_ = 0;
    std::vector<CFixedSplitter*> splitters_;
    CFixedSplitter* current_ = nullptr;
    xTabCtrl* tabs_ = nullptr;
    std::int32_t paneCount_ = 0;
    RWCString selection_;
};
