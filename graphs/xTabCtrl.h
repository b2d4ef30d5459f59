// xTabCtrl: a row of tab headers drawn as trapezoids above a stack of
// pages, of which the page of the selected header shows. Headers overlap
// their neighbours by half a header height; when they do not fit, two arrow
// buttons (71, 72) scroll them by 20 pixels. A click on a header selects its
// tab and passes command 70 with the tab to the control's parent. Each page
// is a print area in the page colour: what a window puts on a page prints
// and previews in pages as a graph window's print area does.
#pragma once

#include "graphs/xPrintWin.h"
#include "powerpp/shapes.h"

#include <memory>
#include <vector>

class xButton;
class xTabCtrl;
class xTabHeaderBar;

inline constexpr long kTabHeaderCmd = 70;
inline constexpr long kTabFirstArrowCmd = 71;
inline constexpr long kTabSecondArrowCmd = 72;
inline constexpr long kTabsAlongTop = 16711680;
inline constexpr long kTabsDownSide = 65280;

struct xTabCtrlAttributes {
    COLOR pageColor = 0x0BFFFFFF;
    COLOR tabColor = COLOR_LTGRAY;
    COLOR selectedOutlineColor = COLOR_BLACK;
    COLOR tabOutlineColor = COLOR_GRAY;
    COLOR barColor = 0x00DCDCFF;
    COLOR barFrameColor = COLOR_GRAY;
    CFont font{"helvetica", XVT_FS_NONE, 8};
    long placement = kTabsAlongTop;
};

// Text width and line height of a font measured in a window.
int GetTextWidth(WINDOW win, const CFont& font, const RWCString& text);
int GetLineHeight(WINDOW win, const CFont& font);

class xTabCtrl_Header_Button : public CSubview {
    PP_DECLARE_TYPE(xTabCtrl_Header_Button)
public:
    xTabCtrl_Header_Button(xTabHeaderBar* bar, const RWCString& title);
    ~xTabCtrl_Header_Button() override;

    // Sets the title and takes the preferred size at the present corner.
    void SetTitle(const RWCString& title) override;
    virtual CRect GetPreferredFrame() const;
    void SetSelected(short on);
    short IsSelected() const { return selected_; }
    // The six outline points, the base line and the text origin (local).
    const std::vector<CPoint>& GetOutline() const { return outline_; }
    const CPoint& GetTextOrigin() const { return textOrigin_; }
    void Draw(const CRect& clip) override;
    void Size(const CRect& frame) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;

private:
    void ComputeOutline();
    short selected_ = 0;
    std::vector<CPoint> outline_;
    xTabHeaderBar* bar_;
    CPoint baseFrom_, baseTo_, textOrigin_;
};

class xTabHeaderBar : public CSubview {
    PP_DECLARE_TYPE(xTabHeaderBar)
public:
    xTabHeaderBar(xTabCtrl* ctrl, const CRect& frame);
    ~xTabHeaderBar() override;

    xTabCtrl* GetControl() const { return ctrl_; }
    CSubview* GetStrip() const { return strip_; }
    xButton* GetFirstArrow() const { return first_; }
    xButton* GetSecondArrow() const { return second_; }
    float GetLow() const { return low_; }
    float GetHigh() const { return high_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void Draw(const CRect& clip) override;
    void Size(const CRect& frame) override;
    virtual void Arrange();
    virtual void UpdateArrows();
    virtual void Scroll(float d);
    virtual void ArrangeAlongTop();
    virtual void ArrangeDownSide();

private:
    std::vector<CView*> InOrder() const;
    bool AlongTop() const;
    void UpdateArrowStates();
    void CreateArrows();
    xTabCtrl* ctrl_;
    xButton* first_ = nullptr;
    xButton* second_ = nullptr;
    CSubview* strip_ = nullptr;
    float low_ = 0;
    float high_ = 0;
};

class xTabPageView : public xPrintWin {
    PP_DECLARE_TYPE(xTabPageView)
public:
    xTabPageView(CSubview* enclosure, const CRect& frame);
    ~xTabPageView() override;
    void Draw(const CRect& clip) override;
};

class xTabPage {
public:
    xTabPage(xTabCtrl_Header_Button* header, xTabPageView* view, long index)
        : header_(header), view_(view), index_(index) {}
    xTabCtrl_Header_Button* GetHeader() const { return header_; }
    xTabPageView* GetView() const { return view_; }
    short IsSelected() const { return header_ ? header_->IsSelected() : 0; }
    // Selects the header and shows the page, or the reverse.
    void SetSelected(short on);
    void SetIndex(long i) { index_ = i; }
    long GetIndex() const { return index_; }
    // Deletes every view on the page.
    void ClearPage();

private:
    friend class xTabCtrl;
    xTabCtrl_Header_Button* header_;
    xTabPageView* view_;
    long index_;
};

class xTabCtrl : public CRectangle {
public:
    xTabCtrl(CSubview* parent, const CRect& frame, const xTabCtrlAttributes* attributes = nullptr);
    ~xTabCtrl() override;

    // A new tab (not yet arranged: call ArrangeTabs); the first one added
    // is selected. None without a header bar.
    xTabPage* AddTab(const RWCString& title);
    void ArrangeTabs();
    // Selects the tab with exactly this title, else the first tab.
    void SelectTab(const RWCString& title);
    xTabPage* GetSelectedTab() const;
    xTabPage* FindTab(const RWCString& title) const;
    // The tab with this index (the first is 1).
    xTabPage* GetTab(long index) const;
    void RemoveTab(xTabPage* tab);
    void RemoveTab(const RWCString& title) { RemoveTab(FindTab(title)); }
    void DeleteAllTabs();
    CRect GetPageFrame() const;
    std::size_t GetNumTabs() const { return tabs_.size(); }

    const xTabCtrlAttributes& GetAttributes() const { return attrs_; }
    xTabHeaderBar* GetHeaderBar() const { return bar_; }

    // 70 (a header was clicked, data the header): selects its tab, passes
    // 70 with the tab to the parent and redraws.
    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    std::vector<std::unique_ptr<xTabPage>> tabs_;
    xTabHeaderBar* bar_ = nullptr;
    xTabCtrlAttributes attrs_;
};
