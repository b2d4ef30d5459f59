// The two-pane splitter.
#include "powerpp/splitter.h"

#include "powerpp/window.h"

#include <algorithm>

PP_DEFINE_TYPE(CSplitter, 5000074, "CSplitter", CSubview::TypeInfo())

CSplitter::CSplitter(CSubview* enclosure, const CRect& frame, int, int cursor, float split)
    : CSubview(enclosure, frame), split_(split > 0 ? split : frame.Width() / 2), cursor_(cursor) {
    left_ = new CSubview(this, CRect());
    right_ = new CSubview(this, CRect());
    Layout();
}

CSplitter::~CSplitter() = default;

void CSplitter::Layout() {
    const CRect f = GetLocalFrame();
    split_ = std::clamp(split_, 0.0f, std::max(f.Width() - kBarWidth, 0.0f));
    left_->Size(CRect(0, 0, split_, f.bottom));
    right_->Size(CRect(split_ + kBarWidth, 0, std::max(f.right, split_ + kBarWidth), f.bottom));
    for (CSubview* pane : {left_, right_})
        for (CView* v : pane->GetSubviews()) v->Size(pane->GetLocalFrame());
}

void CSplitter::SetPaneView(int i, CView* view) {
    CSubview* pane = GetPane(i);
    if (!pane || !view) return;
    while (!pane->GetSubviews().empty()) {
        CView* old = pane->GetSubviews().back();
        if (old == view) break;
        delete old;
    }
    if (view->GetEnclosure() != pane) {
        if (view->GetEnclosure()) view->GetEnclosure()->RemoveSubview(view);
        pane->AddSubview(view);
    }
    view->Size(pane->GetLocalFrame());
    view->SetGlue(ALLSTICKY);
}

CView* CSplitter::GetPaneView(int i) const {
    CSubview* pane = GetPane(i);
    return pane && !pane->GetSubviews().empty() ? pane->GetSubviews().front() : nullptr;
}

void CSplitter::SetSplit(float x) {
    split_ = x;
    Layout();
    Invalidate();
}

void CSplitter::Size(const CRect& frame) {
    const float w = GetFrame().Width();
    CView::Size(frame);
    // The bar keeps its share of the width.
    if (w > 0) split_ = split_ * frame.Width() / w;
    Layout();
}

void CSplitter::MouseDown(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (p.x < split_ || p.x >= split_ + kBarWidth) return;
    dragging_ = true;
    if (CWindow* w = GetWindow()) w->TrapPointer(this);
}

void CSplitter::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (dragging_) SetSplit(p.x - kBarWidth / 2);
}

void CSplitter::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!dragging_) return;
    dragging_ = false;
    if (CWindow* w = GetWindow()) w->ReleasePointer();
    SetSplit(p.x - kBarWidth / 2);
}

BOOLEAN CSplitter::DoCommand(long command, void* data) {
    if (command == ENTERcmd || command == LEAVEcmd) {
        auto* rec = static_cast<CEnterLeaveRecord*>(data);
        if (rec && rec->view == this)
            if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, command == ENTERcmd ? cursor_ : CURSOR_ARROW);
        return TRUE;
    }
    return CSubview::DoCommand(command, data);
}

void CSplitter::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect f = GetLocalFrame();
    dc.SetPen(COLOR_GRAY);
    dc.SetBrush(COLOR_LTGRAY);
    dc.DrawRect(CRect(split_, 0, split_ + kBarWidth, f.bottom));
}
