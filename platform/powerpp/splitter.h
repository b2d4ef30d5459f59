// A view split into two panes side by side by a bar the user drags. Each
// pane holds one view that fills it and follows it when the bar moves or
// the splitter is resized. The pointer over the bar shows the splitter's
// cursor.
#pragma once

#include "powerpp/view.h"

class CSplitter : public CSubview {
    PP_DECLARE_TYPE(CSplitter)
public:
    static constexpr float kBarWidth = 4;

    // Two panes (the count is kept), the bar at the split position (0: the
    // middle), the cursor shown over the bar.
    CSplitter(CSubview* enclosure, const CRect& frame, int panes, int cursor, float split = 0);
    ~CSplitter() override;

    CSubview* GetPane(int i) const { return i == 0 ? left_ : i == 1 ? right_ : nullptr; }
    // The view fills pane i (a view there before is deleted).
    void SetPaneView(int i, CView* view);
    CView* GetPaneView(int i) const;
    float GetSplit() const { return split_; }
    void SetSplit(float x);
    int GetCursor() const { return cursor_; }

    void Size(const CRect& frame) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void Draw(const CRect& clip) override;

private:
    void Layout();
    CSubview* left_ = nullptr;
    CSubview* right_ = nullptr;
    float split_;
    int cursor_;
    bool dragging_ = false;
};
