/*
 * Draws an item's on/off state as a frame directly on its window; the rectangle view gives its
 * record the window at construction and switches it on at a mouse move while active.
 */
#include "ui/xItemState.h"

void xItemState::SetState(short state) {
    state_ = state;
    DrawStateFrame();
}

void xItemState::DrawStateFrame() const {
    if (!window_) return;
    short l = static_cast<short>(geometry_.left), t = static_cast<short>(geometry_.top);
    short r = static_cast<short>(geometry_.right), b = static_cast<short>(geometry_.bottom);
    CPEN pen;
    pen.width = 1;
    pen.pat = PAT_SOLID;
    pen.style = P_SOLID;
    pen.color = state_ ? COLOR_BLUE : COLOR_BLACK;
    xvt_dwin_set_cpen(window_, &pen);
    // PNT takes the vertical coordinate first; the fifth point repeats the first to close the
    // outline.
    PNT pts[5] = {{t, l}, {t, static_cast<short>(r - 1)}, {static_cast<short>(b - 1), static_cast<short>(r - 1)},
                  {static_cast<short>(b - 1), l}, {t, l}};
    xvt_dwin_draw_polyline(window_, pts, 5);
}

xStateRect::xStateRect(CSubview* parent, const CRect& frame) : CRectangle(parent, frame) {
    state_.SetWindow(GetXVTWindow());
}

void xStateRect::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // Testing for 0 avoids redrawing the frame on every further move.
    if (IsActive() && state_.GetState() == 0) state_.SetState(1);
    CRectangle::MouseMove(p, button, shift, control);
}
