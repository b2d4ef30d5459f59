/*
 * Draws drag outlines in exclusive-or mode, so that drawing the same outline twice leaves the
 * window as it was, and turns finished drags into new geometry and commands. A shape passes a left
 * press to its wire frame, which registers a tracker with the window's mouse manager; moves and
 * the release then reach the wire frame through that tracker, not through the shape. Each move
 * erases the old outline, updates the offsets and draws the new one, and this order must be kept.
 * The polygon variant drags a copy of the points instead of a rectangle, while the sketch pad
 * traps the pointer and rubber-bands a line or rectangle by itself.
 */
#include "powerpp/wireframe.h"

#include <algorithm>
#include <cmath>

// Saves the window's drawing tools and sets inverting ones for the lifetime of this object. The
// hollow brush keeps a rectangle's inside untouched, so just its border is inverted. With a null
// window nothing is saved, and the other methods test win_ for that reason.
CInvertedDrawing::CInvertedDrawing(WINDOW win, COLOR pen) : win_(win) {
    if (!win_) return;
    xvt_dwin_get_draw_ctools(win_, &saved_);
    tools_ = saved_;
    tools_.mode = M_XOR;
    tools_.pen.color = pen;
    tools_.pen.pat = PAT_SOLID;
    tools_.pen.width = 1;
    tools_.brush.pat = PAT_HOLLOW;
    xvt_dwin_set_draw_ctools(win_, &tools_);
}

CInvertedDrawing::~CInvertedDrawing() {
    if (win_) xvt_dwin_set_draw_ctools(win_, &saved_);
}

// Sets the inverting tools again, for when other tools have been set on the window during this
// object's lifetime.
void CInvertedDrawing::Apply() {
    if (win_) xvt_dwin_set_draw_ctools(win_, &tools_);
}

// ---------------------------------------------------------------------------
// Shapes hand their drags to their wire frames.
CShape::CShape(CSubview* enclosure, const CRect& frame) : CView(enclosure, frame) {}

// Deselecting first erases an outline that is still on the screen; deleting the wire frame ends
// the tracking but draws nothing. The shape owns its wire frame.
CShape::~CShape() {
    if (wf_ && wf_->IsTracking()) wf_->DoDeselect();
    delete wf_;
}

// Takes ownership of wf and deletes the previous wire frame. The equality test keeps a repeated
// call from deleting the object being set.
void CShape::SetWireFrame(CWireFrame* wf) {
    if (wf == wf_) return;
    delete wf_;
    wf_ = wf;
}

// Creates a plain wire frame on first use. Switching off a shape that has none creates nothing.
CShape* CShape::SetDragging(BOOLEAN on) {
    dragging_ = on;
    if (on && !wf_) wf_ = new CWireFrame(this, FALSE);
    if (wf_) wf_->SetDragging(on);
    return this;
}

CShape* CShape::SetSizing(BOOLEAN on) {
    sizing_ = on;
    if (on && !wf_) wf_ = new CWireFrame(this, FALSE);
    if (wf_) wf_->SetSizing(on);
    return this;
}

void CShape::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (wf_ && button == 0 && (wf_->IsDragging() || wf_->IsSizing())) {
        // The wire frame works in global co-ordinates, so the local point is converted before it
        // is handed over.
        wf_->MouseDown(p.GetGlobal(this), button, shift, control);
        return;
    }
    CView::MouseDown(p, button, shift, control);
}

void CShape::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CView::MouseMove(p, button, shift, control);
}

void CShape::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CView::MouseUp(p, button, shift, control);
}

// ---------------------------------------------------------------------------
CWireFrame::CWireFrame(CView* owner, BOOLEAN) : owner_(owner) {}

CWireFrame::~CWireFrame() { EndTracking(); }

void CWireFrame::IWireFrame(BOOLEAN sizing, BOOLEAN dragging, float grabWidth, float grabHeight) {
    SetSizing(sizing);
    SetDragging(dragging);
    grabW_ = grabWidth;
    grabH_ = grabHeight;
}

void CWireFrame::SetCommands(long moved, long sized, long other) {
    moveCmd_ = moved;
    sizeCmd_ = sized;
    otherCmd_ = other;
}

void CWireFrame::DoSelect() { selected_ = TRUE; }

// Abandons a drag in progress: the outline is erased and the owner is neither resized nor sent a
// command.
void CWireFrame::DoDeselect() {
    if (tracking_) {
        DrawWireFrame(0);
        EndTracking();
    }
    selected_ = FALSE;
}

CRect CWireFrame::GetFrame() const { return owner_ ? owner_->GetGlobalFrame() : CRect(); }

// The offsets are kept per edge and added to the owner's current global frame, so the owner itself
// stays put until the release.
CRect CWireFrame::GetDragFrame() const {
    CRect f = GetFrame();
    return CRect(f.left + offsets_.left, f.top + offsets_.top, f.right + offsets_.right, f.bottom + offsets_.bottom);
}

void CWireFrame::BeginTracking(const CPoint& p) {
    tracking_ = TRUE;
    last_ = p;
    offsets_ = CRect();
    // Nothing is drawn yet; a leftover 1 would make the first DrawWireFrame(1) return without
    // drawing.
    lastState_ = 0;
    CWindow* w = owner_ ? owner_->GetWindow() : nullptr;
    // The window is remembered so that the tracker is not added to it twice and EndTracking
    // removes it from the same one.
    if (w && trackingWindow_ != w) {
        w->GetMouseManager()->AddHandler(&tracker_);
        trackingWindow_ = w;
    }
}

void CWireFrame::EndTracking() {
    tracking_ = FALSE;
    if (trackingWindow_) {
        trackingWindow_->GetMouseManager()->RemoveHandler(&tracker_);
        trackingWindow_ = nullptr;
    }
}

void CWireFrame::MouseDown(const CPoint& p, short button, BOOLEAN, BOOLEAN) {
    if (button != 0 || !owner_) return;
    CRect f = GetFrame();
    // A press near a corner sizes from that corner (when sizing is on).
    resizing_ = false;
    for (bool& e : edge_) e = false;
    if (sizing_) {
        bool nearL = std::fabs(p.x - f.left) <= grabW_, nearR = std::fabs(p.x - f.right) <= grabW_;
        bool nearT = std::fabs(p.y - f.top) <= grabH_, nearB = std::fabs(p.y - f.bottom) <= grabH_;
        // Both a vertical and a horizontal edge must be within grab distance. With a frame from
        // 100 to 200 each way and grab sizes of 6, a press at (197, 104) takes the top right
        // corner, while (197, 150) takes none and can only start a move.
        if ((nearL || nearR) && (nearT || nearB)) {
            resizing_ = true;
            // The nearer of two candidate edges wins (an empty frame sizes
            // from the corner the press lies beyond).
            bool right = nearR && (!nearL || p.x >= f.left);
            bool bottom = nearB && (!nearT || p.y >= f.top);
            // The indexes of edge_ are 0 left, 1 top, 2 right and 3 bottom, as Drag reads them.
            edge_[right ? 2 : 0] = true;
            edge_[bottom ? 3 : 1] = true;
        }
    }
    if (!resizing_ && !dragging_) return;
    selected_ = TRUE;
    BeginTracking(p);
    DrawWireFrame(1);
}

// Adds the step since the last mouse point to the grabbed edges, or to all four when moving, which
// keeps the size.
void CWireFrame::Drag(const CPoint& p) {
    CPoint d = p - last_;
    if (resizing_) {
        if (edge_[0]) offsets_.left += d.x;
        if (edge_[1]) offsets_.top += d.y;
        if (edge_[2]) offsets_.right += d.x;
        if (edge_[3]) offsets_.bottom += d.y;
    } else {
        offsets_.left += d.x;
        offsets_.right += d.x;
        offsets_.top += d.y;
        offsets_.bottom += d.y;
    }
    last_ = p;
}

void CWireFrame::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!tracking_) return;
    DrawWireFrame(0);
    Drag(p);
    DrawWireFrame(1);
}

void CWireFrame::MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) {
    if (!tracking_) return;
    DrawWireFrame(0);
    // Tracking ends before the owner is resized or gets its command, so code run by those calls
    // finds the wire frame idle.
    EndTracking();
    bool moved = offsets_.left != 0 || offsets_.top != 0 || offsets_.right != 0 || offsets_.bottom != 0;
    if (owner_ && moved) {
        // The offsets are differences, so they apply to the owner's own frame as well as to the
        // global one.
        CRect f = owner_->GetFrame();
        CRect n(f.left + offsets_.left, f.top + offsets_.top, f.right + offsets_.right, f.bottom + offsets_.bottom);
        // An edge may have been dragged past its opposite: left 10 moved by 25 with right at 30
        // gives 35 and 30, which become 30 and 35.
        if (n.left > n.right) std::swap(n.left, n.right);
        if (n.top > n.bottom) std::swap(n.top, n.bottom);
        Size(n);
    }
    long cmd = resizing_ ? sizeCmd_ : moveCmd_;
    // The command is sent even when the press did not move anything.
    if (owner_ && cmd != NULLcmd) owner_->DoCommand(cmd, owner_);
}

void CWireFrame::MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    MouseDown(p, button, shift, control);
}

void CWireFrame::Size(const CRect& frame) {
    if (owner_) owner_->Size(frame);
}

void CWireFrame::DrawInverted(const CRect& r) const {
    WINDOW win = owner_ ? owner_->GetXVTWindow() : NULL_WIN;
    if (!win) return;
    CInvertedDrawing inverted(win, COLOR_WHITE);
    CRect n = r;
    if (n.left > n.right) std::swap(n.left, n.right);
    if (n.top > n.bottom) std::swap(n.top, n.bottom);
    RCT rc = n.ToRCT();
    xvt_dwin_draw_rect(win, &rc);
}

void CWireFrame::DrawWireFrame(int state) {
    // Drawing the same state twice would invert the outline back, so a repeated 0 or 1 is ignored.
    // State 2 always draws and records the outline as erased.
    if (state != 2 && state == lastState_) return;
    lastState_ = state == 2 ? 0 : state;
    DrawInverted(GetDragFrame());
}

void CWireFrame::DrawFrameGrabbers() {}

// Each event goes to the wire frame's handler of the same name while it tracks.
#define KST_WF_FORWARD(Name)                                                                       \
    BOOLEAN CWireFrame::Tracker::Name(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {            \
        if (!wf_->IsTracking()) return FALSE;                                                      \
        wf_->Name(p, b, s, c);                                                                     \
        return TRUE;                                                                               \
    }
// FALSE while idle lets the event go on to the views.
KST_WF_FORWARD(MouseDown)
KST_WF_FORWARD(MouseUp)
KST_WF_FORWARD(MouseDouble)
KST_WF_FORWARD(MouseMove)
#undef KST_WF_FORWARD

// ---------------------------------------------------------------------------
CPolygonWF::CPolygonWF(CPolygon* polygon, BOOLEAN flag) : CWireFrame(polygon, flag), polygon_(polygon) {
    TakeOutline();
}

// Copies the polygon's points into global co-ordinates by adding the enclosure's origin; MouseUp
// subtracts it again.
void CPolygonWF::TakeOutline() {
    outline_.clear();
    if (!polygon_) return;
    CPoint o = polygon_->GetEnclosure() ? polygon_->GetEnclosure()->GetGlobalOrigin() : CPoint();
    for (const CPoint& p : polygon_->GetPoints()) outline_.push_back((p + o).ToPNT());
}

void CPolygonWF::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // The polygon may have changed since the last drag, so the outline is taken afresh before the
    // base class draws it.
    TakeOutline();
    CWireFrame::MouseDown(p, button, shift, control);
}

void CPolygonWF::MouseUp(const CPoint& p, short button, BOOLEAN, BOOLEAN) {
    // Releasing another button cancels the drag: the outline is erased and the polygon keeps its
    // points.
    if (!IsTracking() || button != 0) {
        if (IsTracking()) {
            DrawWireFrame(0);
            EndTracking();
        }
        return;
    }
    DrawWireFrame(0);
    EndTracking();
    (void)p;
    if (polygon_) {
        CPoint o = polygon_->GetEnclosure() ? polygon_->GetEnclosure()->GetGlobalOrigin() : CPoint();
        std::vector<CPoint> pts;
        for (PNT q : outline_) pts.push_back(CPoint(q) - o);
        polygon_->SetPoints(pts.data(), static_cast<int>(pts.size()));
        if (GetMoveCommand() != NULLcmd) polygon_->DoCommand(GetMoveCommand(), polygon_);
    }
}

// Shifts the whole outline whichever corner was pressed, so a polygon drag moves and does not
// resize.
void CPolygonWF::Drag(const CPoint& p) {
    CPoint d = p - GetLastMouse();
    for (PNT& q : outline_) {
        q.h = static_cast<short>(q.h + static_cast<int>(d.x));
        q.v = static_cast<short>(q.v + static_cast<int>(d.y));
    }
    SetLastMouse(p);
}

void CPolygonWF::DrawWireFrame(int state) {
    if (state != 2 && state == lastState_) return;
    lastState_ = state == 2 ? 0 : state;
    WINDOW win = owner_ ? owner_->GetXVTWindow() : NULL_WIN;
    if (!win || outline_.empty()) return;
    CInvertedDrawing inverted(win, COLOR_WHITE);
    std::vector<PNT> closed = outline_;
    // The first point is repeated at the end so that the polyline closes.
    closed.push_back(outline_.front());
    xvt_dwin_draw_polyline(win, closed.data(), static_cast<int>(closed.size()));
}

// ---------------------------------------------------------------------------
PP_DEFINE_TYPE(CSketchPad, 5000064, "CSketchPad", CSubview::TypeInfo())

CSketchPad::CSketchPad(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}

// Orders the two corners, as the drag may run in any direction: from (40, 10) to (15, 30) gives
// left 15, top 10, right 40, bottom 30.
CRect CSketchPad::GetSketchedRegion() const {
    return CRect(std::min(start_.x, end_.x), std::min(start_.y, end_.y), std::max(start_.x, end_.x),
                 std::max(start_.y, end_.y));
}

// Inverts the band between start_ and end_, so a second call with both unchanged erases it. The
// points are local to the pad and are moved by its global origin for drawing.
void CSketchPad::DrawBand() const {
    WINDOW win = GetXVTWindow();
    if (!win) return;
    CInvertedDrawing inverted(win, COLOR_WHITE);
    CPoint o = GetGlobalOrigin();
    if (type_ == 1) {
        xvt_dwin_draw_set_pos(win, (start_ + o).ToPNT());
        xvt_dwin_draw_line(win, (end_ + o).ToPNT());
    } else {
        CRect r = GetSketchedRegion();
        r.Translate(o);
        RCT rc = r.ToRCT();
        xvt_dwin_draw_rect(win, &rc);
    }
}

void CSketchPad::MouseDown(const CPoint& p, short button, BOOLEAN, BOOLEAN) {
    if (button != 0) return;
    sketching_ = TRUE;
    start_ = end_ = p;
    // Trapping keeps the moves and the release coming here when the pointer leaves the pad.
    if (CWindow* w = GetWindow()) w->TrapPointer(this);
    DrawBand();
}

void CSketchPad::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!sketching_) return;
    // Erases the band at the old end_, so this must come before end_ changes.
    DrawBand();
    end_ = p;
    DrawBand();
}

void CSketchPad::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!sketching_) return;
    DrawBand();
    end_ = p;
    if (CWindow* w = GetWindow()) w->ReleasePointer();
    // The band is already erased and end_ holds the release point, so the command's receiver can
    // read the final region; sketching_ is still TRUE during the call.
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
    sketching_ = FALSE;
}
