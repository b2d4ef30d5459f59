// xLegendWin: the small floating palette that graph windows share for
// auxiliary views such as a legend. There is at most one; the first graph
// window that asks for it gets it at its top-right corner, later ones are
// attached to it. It stacks its views from the top, grows to hold them,
// passes commands and menu commands to the first attached graph window,
// stays in front, and closes when the last attached window detaches.
#pragma once

#include "graphs/xPrintPreviewGraphWin.h"

#include <vector>

inline constexpr long kLegendWinId = 5000;

class xLegendWin : public CWindow, public xGraphDependent {
public:
    // The shared palette (null: none) for a null window; otherwise the
    // palette, made for the window when there is none, with it attached.
    static xLegendWin* GetLegendWin(xPrintPreviewGraphWin* graphWin);

    xLegendWin(xPrintPreviewGraphWin* graphWin, long id);
    ~xLegendWin() override;

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    BOOLEAN Close() override;
    void DoDeactivateWindow() override;

    // More than one window shares the palette.
    virtual bool IsShared() const;
    // Moves the view into the palette below the views there and grows the
    // palette to hold it.
    virtual void AddView(CView* view);
    // Places the views one below the other from the top and fits the
    // palette to them.
    virtual void StackViews();

    void Attach(xPrintPreviewGraphWin* graphWin);
    void Detach(xPrintPreviewGraphWin* graphWin) override;
    CView* FindView(long id) const { return FindSubview(id); }
    // The view's id, or -1 when it is not one of the palette's.
    long GetViewId(const CView* view) const;
    long GetViewCount() const { return static_cast<long>(GetSubviews().size()); }
    const std::vector<xPrintPreviewGraphWin*>& GetAttached() const { return attached_; }

private:
    // Gives the window an inside of the size where it stands.
    void FitTo(float width, float height);

    std::vector<xPrintPreviewGraphWin*> attached_;
};
