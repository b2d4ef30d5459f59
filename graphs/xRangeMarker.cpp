/*
 * Turns the place of a dragged arrow above a graph port into a sample index and passes it on. A
 * finished drag reaches DoCommand, which stores the arrow's centre relative to the port and
 * notifies the marker's event. The opposite marker receives that index in DoUpdateModel and moves
 * the near edge of its own drag limits. While dragging, the wire frame draws the line and label in
 * inverted colours.
 */
#include "graphs/xRangeMarker.h"

#include "numeric/xNumStr.h"

#include <cmath>

xRangeMarker::xRangeMarker(x2DGPort* port, int side)
    : CLine(port->GetEnclosure(),
            CPoint(port->GetFrame().left + port->GetFrame().Width() / 4, port->GetFrame().top - 2),
            CPoint(port->GetFrame().left + port->GetFrame().Width() / 4, port->GetFrame().top - 5)),
      side_(side), port_(port) {
    ILine(TRUE, FALSE, TRUE, 0);
    const CRect F = port->GetFrame();
    const float W = F.Width();
    float lo, hi;
    // Each marker starts within its own half, 25 pixels short of the middle. For a port from 0 to
    // 400 the left one sits at 100 with limits 4 to 175, the right one at 300 with limits 225 to
    // 396.
    if (side == kLeftMarker) {
        lo = F.left + 4;
        hi = F.left + W / 2 - 25;
    } else {
        CRect f = GetFrame();
        f.Translate(W / 2, 0);
        Size(f);
        lo = F.right - W / 2 + 25;
        hi = F.right - 4;
    }
    auto* frame = new xRangeMarkerFrame(this, FALSE);
    frame->SetHorizontalRange(std::trunc(lo), std::trunc(hi));
    frame->IWireFrame(FALSE, FALSE, 16.0f, 16.0f);
    SetWireFrame(frame);
    SetDragging(TRUE);
    connection_ = std::make_unique<CTdiConnection>(port, this, nullptr, TRUE);
    // Runs the end-of-drag step once by hand, so position_ is set and the starting index is sent
    // before any drag; the connection must exist by then.
    DoCommand(WIREFRAMEcmd, this);
}

xRangeMarker::~xRangeMarker() {
    if (connection_) connection_->Disconnect();
}

int xRangeMarker::GetSampleIndex() { return port_->GetSampleAt(position_); }

BOOLEAN xRangeMarker::DoCommand(long command, void* data) {
    if (command == WIREFRAMEcmd) {
        if (!data) return TRUE;
        const CRect f = static_cast<CView*>(data)->GetFrame();
        // The arrow's centre, counted from the port's left edge: a frame from 138 to 142 over a
        // port starting at 40 gives 100.
        position_ = (f.left + f.right) / 2 - port_->GetFrame().left;
        const long event = side_ == kLeftMarker ? kLeftMarkerEvent : kRightMarkerEvent;
        CTdiFloatValue v(GetSampleIndex(), this, event);
        TdiNotify(event, &v);
        return TRUE;
    }
    return CView::DoCommand(command, data);
}

BOOLEAN xRangeMarker::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId == 0) {
        auto* track = static_cast<xTrackWireFrame*>(GetWireFrame());
        if (event == kRightMarkerEvent && side_ == kLeftMarker && value && track) {
            CRect limit = track->GetLimitRect();
            // The index becomes a pixel again and is shifted by the global origin, because the
            // limits are not relative to the port.
            limit.right = port_->GetSamplePixel(static_cast<int>(value->ToFloat())) + port_->GetGlobalOrigin().x - 50;
            track->SetLimitRect(limit);
        } else if (event == kLeftMarkerEvent && side_ == kRightMarker && value && track) {
            CRect limit = track->GetLimitRect();
            limit.left = port_->GetSamplePixel(static_cast<int>(value->ToFloat())) + port_->GetGlobalOrigin().x + 50;
            track->SetLimitRect(limit);
        } else if (event == 20006) {
            CRect f = GetFrame();
            const float h = f.Height();
            f.bottom = port_->GetFrame().top;
            f.top = f.bottom - h;
            DoSize(f);
        } else if (event == kScrolledEvent && side_ == kRightMarker && IsVisible()) {
            // Scrolling moves the data under an arrow that stays put, so the same position now
            // means another sample.
            CTdiFloatValue v(GetSampleIndex(), this, kRightMarkerEvent);
            TdiNotify(kRightMarkerScrolledEvent, &v);
        }
    }
    return CView::DoUpdateModel(controllerId, event, value);
}

// The vertical line through the port and the label value under it, drawn
// inverted so that drawing the same state twice removes it.
void xRangeMarkerFrame::DrawWireFrame(int state) {
    // A repeated state would invert the line away, so it is skipped; state 2 is always drawn and
    // resets the record to 0.
    if (state != 2 && state == GetLastState()) return;
    SetLastState(state == 2 ? 0 : state);
    WINDOW w = marker_->GetXVTWindow();
    if (!w) return;
    if (const CEnvironment* env = marker_->GetEnvironment()) env->SetDrawingEnv(w);
    x2DGPort* port = marker_->GetPort();
    RCT clip = port->GetClippedFrame().ToRCT();
    xvt_dwin_set_clip(w, &clip);
    const CRect f = GetDragFrame();
    float h = (f.left + f.right) / 2, ya = GetFrame().bottom + GetOffsets().bottom, yb = port->GetGlobalFrame().bottom;
    if (CUnits* u = marker_->GetUnits()) {
        h = u->HLogicalToPhysical(h);
        ya = u->VLogicalToPhysical(ya);
        yb = u->VLogicalToPhysical(yb);
    } else {
        h = std::trunc(h);
        ya = std::trunc(ya);
        yb = std::trunc(yb);
    }
    CInvertedDrawing inverted(w, COLOR_WHITE);
    xvt_dwin_draw_set_pos(w, CPoint(h, ya).ToPNT());
    xvt_dwin_draw_line(w, CPoint(h, yb).ToPNT());
    const long size = xvt_dwin_get_font_size(w);
    xvt_dwin_set_font_size(w, 8);
    RWCString text = xNumStr(port->LabelAtPixel(h - clip.left), "%9.2f");
    xvt_dwin_draw_text(w, static_cast<int>(h + 4), static_cast<int>(yb - 20), text.data(), -1);
    xvt_dwin_set_font_size(w, size);
}
