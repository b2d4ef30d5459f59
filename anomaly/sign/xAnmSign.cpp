// State symbols.
#include "anomaly/sign/xAnmSign.h"

PP_DEFINE_TYPE(xAnmSign, 252, "xAnmSign", CView::TypeInfo())
PP_DEFINE_TYPE(xAnmSignItem, 253, "xAnmSignItem", xAnmSign::TypeInfo())

xAnmSign::xAnmSign(CSubview* enclosure, const CRect& frame) : CView(enclosure, frame) {}

xAnmSign::~xAnmSign() = default;

void xAnmSign::SetState(std::int16_t state) { state_ = state; }

void xAnmSign::SendSelectCommand() {
    CTdiBooleanValue v(state_ != 0, this, NULLcmd);
    TdiNotify(kSignSelectEvent, &v);
}

BOOLEAN xAnmSign::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId == 0 && value && (event == 703 || event == 710)) {
        SetState(value->ToBoolean() ? 1 : 0);
        Invalidate();
        return TRUE;
    }
    return CView::DoUpdateModel(controllerId, event, value);
}

xAnmSignItem::xAnmSignItem(CSubview* enclosure, const CPoint& position)
    : xAnmSign(enclosure, CRect(position.x, position.y, position.x + kSize, position.y + kSize)) {}

void xAnmSignItem::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect f = GetLocalFrame();
    dc.SetPen(COLOR_BLACK);
    dc.SetBrush(COLOR_WHITE);
    dc.DrawRect(f);
    if (GetState()) {
        dc.DrawLine(CPoint(f.left + 2, f.top + f.Height() / 2), CPoint(f.left + f.Width() / 2 - 1, f.bottom - 3));
        dc.DrawLine(CPoint(f.left + f.Width() / 2 - 1, f.bottom - 3), CPoint(f.right - 2, f.top + 2));
    }
}

void xAnmSignItem::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!GetLocalFrame().Contains(p)) return;
    SetState(GetState() ? 0 : 1);
    SendSelectCommand();
    Invalidate();
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}
