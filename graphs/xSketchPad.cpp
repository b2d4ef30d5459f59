/*
 * Lets the user drag a rubber band over a view and hands back the chosen region, line or points in
 * the pad's own co-ordinates. A press collapses the frame's view to the press point and starts the
 * frame, which inverts the band on screen as the mouse moves. When the drag ends the frame calls
 * the pad's MouseUp, which sends the command and only then closes the sketch, so the getters work
 * just while a sketch is open. Frame and view point at each other, and whichever is destroyed
 * first clears the other's pointer.
 */
#include "graphs/xSketchPad.h"

#include "numeric/xNumStr.h"

#include <algorithm>
#include <cmath>

PP_DEFINE_TYPE(xSketchPad, 4134, "xSketchPad", CSubview::TypeInfo())

namespace {
// Dragging up or to the left leaves the edges swapped; (90, 40, 10, 70) becomes (10, 40, 90, 70).
CRect Normalized(const CRect& r) {
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

CSubview* WindowOf(CView* v) { return v ? v->GetWindow() : nullptr; }
} // namespace

// The plain view a sketch frame sizes; it lives in the pad's window, which
// may delete it first.
class xSketchFrameView : public CView {
public:
    explicit xSketchFrameView(CSubview* enclosure) : CView(enclosure, CRect()) {}
    ~xSketchFrameView() override {
        // The window may delete this view while the frame lives on, so the frame is told to drop
        // its pointers. When the frame does the deleting, it has already cleared this field.
        if (frame) frame->ViewGone();
    }
    xSketchRectFrame* frame = nullptr;
};

// --- rectangle frame -------------------------------------------------------------------------
xSketchRectFrame::xSketchRectFrame(xSketchPad* pad)
    : CWireFrame(new xSketchFrameView(WindowOf(pad)), FALSE), pad_(pad), view_(owner_) {
    static_cast<xSketchFrameView*>(view_)->frame = this;
    SetCommands(NULLcmd, NULLcmd, NULLcmd);
    SetSizing(TRUE);
    SetDragging(TRUE);
}

xSketchRectFrame::~xSketchRectFrame() {
    if (!view_) return;
    // Without this the delete below would call ViewGone on a frame that is already being
    // destroyed.
    static_cast<xSketchFrameView*>(view_)->frame = nullptr;
    if (CSubview* e = view_->GetEnclosure()) e->RemoveSubview(view_);
    delete view_;
}

void xSketchRectFrame::ViewGone() {
    // Tracking ends while view_ and owner_ are still set; from then on the drawing code and the
    // pad test for a null view.
    if (IsTracking()) EndTracking();
    view_ = nullptr;
    owner_ = nullptr;
}

void xSketchRectFrame::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // Read before the base class handles the release. The pad's MouseUp calls this method again,
    // and that inner call must find tracking over, or the two would call each other without end.
    const bool tracked = IsTracking();
    CWireFrame::MouseUp(p, button, shift, control);
    if (tracked) pad_->MouseUp(p - pad_->GetGlobalOrigin(), button, shift, control);
}

CRect xSketchRectFrame::Limit() const { return pad_->GetLimit(); }

void xSketchRectFrame::Invert(const CRect& r, const std::vector<std::pair<CPoint, RWCString>>& texts) {
    WINDOW w = view_ ? view_->GetXVTWindow() : NULL_WIN;
    // The labels are stored before the window test, so GetLabels has the texts even when there is
    // nothing to draw on.
    labels_.clear();
    for (const auto& t : texts) labels_.push_back(t.second);
    if (!w) return;
    // -257 is every mask bit except 256; the call at the end sets all bits again, so no return may
    // be added between the two.
    xvt_win_set_event_mask(w, -257);
    CInvertedDrawing inverted(w, COLOR_RED);
    inverted.Tools().fore_color = COLOR_BLUE;
    inverted.Tools().opaque_text = TRUE;
    inverted.Apply();
    RCT rc = r.ToRCT();
    xvt_dwin_draw_rect(w, &rc);
    XVT_FNTID f = xvt_font_create_desc("helvetica", XVT_FS_WIDE, 8);
    xvt_dwin_set_font(w, f);
    xvt_font_destroy(f);
    for (const auto& tx : texts) {
        PNT p = tx.first.ToPNT();
        xvt_dwin_draw_text(w, p.h, p.v, tx.second.data(), -1);
    }
    xvt_win_set_event_mask(w, -1);
}

// The band as the library drags it, cut to the limit; its size in metres
// beside it.
void xSketchRectFrame::DrawWireFrame(int state) {
    // Drawing inverts, so a second draw of the same band erases it. A repeated state is therefore
    // skipped, while state 2 draws regardless and is recorded as 0, which lets a following 1 draw
    // again.
    if (state != 2 && state == GetLastState()) return;
    SetLastState(state == 2 ? 0 : state);
    const CRect G = pad_->GetGlobalFrame(), L = Limit();
    CRect R = Normalized(GetDragFrame());
    R.left -= 1;
    R.top -= 1;
    // The limit is widened by the same one pixel at left and top, so a band starting exactly on
    // the limit keeps its moved edge.
    R = R.Intersect(CRect(L.left - 1, L.top - 1, L.right, L.bottom));
    CRect D = R;
    std::vector<std::pair<CPoint, RWCString>> texts;
    // Scales are pixels per metre: 150 pixels at a scale of 0.5 read 300. A zero scale would
    // divide by zero, so the pixel count is shown instead.
    auto metres = [](float pixels, float scale) { return xNumStr(scale != 0 ? pixels / scale : pixels, "%5.0f"); };
    switch (pad_->GetBandMode()) {
    case kYBand:
        // A Y band ignores the horizontal drag and spans the width that the pad and the limit
        // share; the X band below does the same with the height.
        D.left = std::max(G.left, L.left) - 1;
        D.right = std::min(G.right, L.right);
        texts.push_back({CPoint((D.left + D.right) / 2, D.top - 2),
                         RWCString("H:") + metres(D.Height(), pad_->GetYScale()) + "m"});
        break;
    case kXBand:
        D.top = std::max(G.top, L.top) - 1;
        D.bottom = std::min(G.bottom, L.bottom);
        texts.push_back({CPoint(D.right + 2, (D.top + D.bottom) / 2),
                         RWCString("W:") + metres(D.Width(), pad_->GetXScale()) + "m"});
        break;
    default:
        texts.push_back({CPoint(D.right + 2, (D.top + D.bottom) / 2 - 7),
                         RWCString("W:") + metres(D.Width(), pad_->GetXScale()) + "m"});
        texts.push_back({CPoint(D.right + 2, (D.top + D.bottom) / 2 + 7),
                         RWCString("H:") + metres(D.Height(), pad_->GetYScale()) + "m"});
        break;
    }
    Invert(D, texts);
}

// --- line frame ------------------------------------------------------------------------------
void xSketchLineFrame::DrawWireFrame(int state) {
    if (state != 2 && state == GetLastState()) return;
    SetLastState(state == 2 ? 0 : state);
    const CRect G = pad_->GetGlobalFrame(), L = Limit();
    const CRect R = Normalized(GetDragFrame());
    CPoint a, b;
    switch (pad_->GetBandMode()) {
    case kXBand:
        a = CPoint(R.left - 1, std::max(G.top, L.top) - 1);
        b = CPoint(R.left - 1, std::min(G.bottom, L.bottom) - 20);
        // Extent runs from the moved left edge: a drag from 10 to 110 gives 110 - 9 = 101 pixels.
        // Its y is 0, so adding it to a point shifts that point sideways only.
        extent_ = CPoint(R.right - (R.left - 1), 0);
        break;
    case kYBand:
        a = CPoint(G.left - 1, R.top - 1);
        b = CPoint(G.right, R.top - 1);
        extent_ = CPoint(0, R.bottom - (R.top - 1));
        break;
    default: return;   // a free line measures nothing
    }
    // The middle of the first edge, where the measuring line starts. It and extent_ are set before
    // the window test because the pad's GetStartPoint and GetEndPoint read them.
    start_ = CPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
    WINDOW w = view_ ? view_->GetXVTWindow() : NULL_WIN;
    labels_.clear();
    const bool x = pad_->GetBandMode() == kXBand;
    const float pixels = x ? extent_.x : extent_.y, scale = x ? pad_->GetXScale() : pad_->GetYScale();
    RWCString label = RWCString(x ? "W:" : "H:") + xNumStr(scale != 0 ? pixels / scale : pixels, "%5.0f") + " m";
    labels_.push_back(label);
    if (!w) return;
    CInvertedDrawing inverted(w, COLOR_RED);
    inverted.Tools().fore_color = COLOR_BLUE;
    inverted.Tools().opaque_text = TRUE;
    inverted.Apply();
    auto line = [&](CPoint p, CPoint q) {
        xvt_dwin_draw_set_pos(w, p.ToPNT());
        xvt_dwin_draw_line(w, q.ToPNT());
    };
    // Two parallel edges, then the measuring line that joins their middles.
    line(a, b);
    line(a + extent_, b + extent_);
    line(start_, start_ + extent_);
    const CPoint tp = start_ + extent_ + CPoint(2, -2);
    xvt_dwin_draw_text(w, static_cast<int>(tp.x), static_cast<int>(tp.y), label.data(), -1);
}

// --- polyline frame -----------------------------------------------------------------------
void xSketchPolylineFrame::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // Only the first press starts tracking in the base class; later presses just add a corner. The
    // segment already drawn stays on screen, because last_ and current_ both move to the new
    // point.
    if (!collecting_) {
        points_.clear();
        collecting_ = 1;
        CWireFrame::MouseDown(p, button, shift, control);
    }
    points_.push_back(p);
    last_ = current_ = p;
}

void xSketchPolylineFrame::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!collecting_) return;
    // State 0 inverts the old segment away and must come before current_ changes, otherwise a
    // different line would be inverted and the old one left behind.
    DrawWireFrame(0);
    current_ = p;
    DrawWireFrame(1);
}

void xSketchPolylineFrame::MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (!collecting_) return;
    collecting_ = 0;
    // Removes the loose segment that still follows the mouse.
    DrawWireFrame(0);
    CRect box = CPolygon::BoundsOf(points_.data(), static_cast<int>(points_.size()));
    if (!view_) return;
    // The points are in window co-ordinates but a view is sized relative to its enclosure, so the
    // enclosure's origin is taken off.
    if (CSubview* e = view_->GetEnclosure()) box.Translate(-e->GetGlobalOrigin().x, -e->GetGlobalOrigin().y);
    view_->Size(box);
    EndTracking();
    // Single releases do nothing in this class, so the double click is what reports the finished
    // sketch to the pad.
    pad_->MouseUp(p - pad_->GetGlobalOrigin(), button, shift, control);
}

void xSketchPolylineFrame::DrawWireFrame(int state) {
    if (state != 2 && state == GetLastState()) return;
    SetLastState(state == 2 ? 0 : state);
    WINDOW w = view_ ? view_->GetXVTWindow() : NULL_WIN;
    if (!w) return;
    CInvertedDrawing inverted(w, COLOR_RED);
    xvt_dwin_draw_set_pos(w, last_.ToPNT());
    xvt_dwin_draw_line(w, current_.ToPNT());
}

// --- the pad ---------------------------------------------------------------------------------
xSketchPad::xSketchPad(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {
    frame_ = std::make_unique<xSketchRectFrame>(this);
    Install();
}

xSketchPad::~xSketchPad() { Uninstall(); }

void xSketchPad::Install() {
    CWindow* w = GetWindow();
    // Registers once only, and remembers the window so that Uninstall removes the handler from the
    // same one. The handler is a member of the pad, so it must be off the list before the pad is
    // gone.
    if (w && !grabWindow_) {
        w->GetMouseManager()->AddHandler(&grab_);
        grabWindow_ = w;
    }
}

void xSketchPad::Uninstall() {
    if (grabWindow_) {
        grabWindow_->GetMouseManager()->RemoveHandler(&grab_);
        grabWindow_ = nullptr;
    }
}

BOOLEAN xSketchPad::ISketchPad(int type, BOOLEAN visible, unsigned long glue) {
    SetSketchType(type);
    if (!frame_) return FALSE;
    ISubview(visible, glue);
    return TRUE;
}

void xSketchPad::SetSketchType(int type) {
    std::unique_ptr<xSketchRectFrame> next;
    switch (type) {
    case 1: next = std::make_unique<xSketchLineFrame>(this); break;
    case 2: next = std::make_unique<xSketchPolylineFrame>(this); break;
    default: next = std::make_unique<xSketchRectFrame>(this); break;
    }
    // type_ and frame_ change together, since the getters cast the frame by type_: 1 is the line,
    // 2 the polyline. Other numbers get the rectangle but are kept as given. Replacing frame_
    // destroys the old frame and its view.
    type_ = type;
    frame_ = std::move(next);
    if (!IsEnabled())
        if (CView* v = frame_->GetFrameView())
            if (CSubview* e = v->GetEnclosure()) e->RemoveSubview(v);
}

void xSketchPad::SetSketchEverywhere(short flag) { everywhere_ = flag; }

void xSketchPad::Enable() {
    if (IsEnabled()) return;
    CView::Enable();
    if (CWindow* w = GetWindow()) {
        CView* v = frame_->GetFrameView();
        // The view has no enclosure after Disable, or if the frame was made before the pad had a
        // window.
        if (v && !v->GetEnclosure()) w->AddSubview(v);
    }
}

void xSketchPad::Disable() {
    if (!IsEnabled()) return;
    CView::Disable();
    if (CView* v = frame_->GetFrameView())
        if (CSubview* e = v->GetEnclosure()) e->RemoveSubview(v);
}

CView* xSketchPad::FindEventTarget(const CPoint& p) {
    return IsEnabled() && everywhere_ ? this : CSubview::FindEventTarget(p);
}

BOOLEAN xSketchPad::Grab::MouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    // FALSE leaves the press to others; TRUE claims it. The point arrives in window co-ordinates
    // and is made local to the pad before it is passed on.
    if (!pad_->IsEnabled() || !pad_->IsSketchEverywhere() || !pad_->IsShown()) return FALSE;
    if (!pad_->GetClippedFrame().Contains(p)) return FALSE;
    pad_->MouseDown(p - pad_->GetGlobalOrigin(), b, s, c);
    return TRUE;
}

CRect xSketchPad::GetLimit() const { return area_.IsEmpty() ? GetGlobalFrame() : area_; }

void xSketchPad::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    SetGlobalUnits(GetUnits());
    if (button != 0 || shift) return;
    CView* v = frame_->GetFrameView();
    if (!v) return;
    sketching_ = 1;
    const CPoint g = p.GetGlobal(this);
    CPoint o = v->GetEnclosure() ? v->GetEnclosure()->GetGlobalOrigin() : CPoint();
    // An empty rectangle at the press point, relative to the view's enclosure, so each sketch
    // starts from nothing.
    v->Size(CRect(g.x - o.x, g.y - o.y, g.x - o.x, g.y - o.y));
    CUnits* u = GetUnits();
    // One physical pixel in logical units, or plain 1 without units; the frame gets the press that
    // far right of and below the view's corner.
    const float one = u ? u->HPhysicalToLogical(1) : 1;
    frame_->MouseDown(CPoint(g.x + one, g.y + one), button, shift, control);
}

void xSketchPad::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    (void)p;
    if (!sketching_) return;
    frame_->MouseUp(CPoint(-105, -105), button, shift, control);
    // The command goes out while sketching_ is still set and the view still has its size, because
    // its handler reads the region. Clearing the flag or shrinking the view earlier would break
    // those getters.
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
    xvt_win_release_pointer();
    sketching_ = 0;
    if (CView* v = frame_->GetFrameView()) v->Size(CRect(-21, -21, -21, -21));
}

void xSketchPad::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CEnvironment* env = GetEnvironment();
    const COLOR brush = env ? env->GetBrushColor() : COLOR_WHITE;
    dc.SetPen(brush);
    dc.SetBrush(brush, PAT_HOLLOW);
    dc.DrawRect(GetLocalFrame());
}

void xSketchPad::Fail(long error, int line) const {
    xvt_dm_post_fatal_exit("XVT-Power++ Error: #%ld, File:%s, Line:%d", error, "xsketchpad", line);
}

CRect xSketchPad::GetSketchedRegion() const {
    // Asking outside a sketch ends the program, as Fail does not return.
    if (!sketching_) Fail(1900, __LINE__);
    const CRect G = GetGlobalFrame();
    const CRect R = frame_->GetFrameView() ? frame_->GetFrameView()->GetGlobalFrame() : CRect();
    CRect out;
    switch (band_) {
    // The direction that is not selected spans the pad less 40 at each end. For an X band from 200
    // to 300 on a pad at (100, 50, 600, 450), this gives (200, 90, 300, 410), and (100, 40, 200,
    // 360) once made local.
    case kYBand: out = CRect(G.left + 40, std::min(R.top, R.bottom), G.right - 40, std::max(R.top, R.bottom)); break;
    case kXBand: out = CRect(std::min(R.left, R.right), G.top + 40, std::max(R.left, R.right), G.bottom - 40); break;
    default: out = Normalized(R); break;
    }
    out.Translate(-G.left, -G.top);
    return out;
}

CPoint xSketchPad::GetStartPoint() const {
    if (!sketching_ || type_ != 1) Fail(1901, __LINE__);
    auto* f = static_cast<xSketchLineFrame*>(frame_.get());
    return f->GetStart() - GetGlobalOrigin();
}

CPoint xSketchPad::GetEndPoint() const {
    if (!sketching_ || type_ != 1) Fail(1902, __LINE__);
    auto* f = static_cast<xSketchLineFrame*>(frame_.get());
    return f->GetStart() + f->GetExtent() - GetGlobalOrigin();
}

void xSketchPad::GetPoints(CPoint*& points, int& count) const {
    if (!sketching_ || type_ != 2) Fail(1903, __LINE__);
    const auto& pts = static_cast<xSketchPolylineFrame*>(frame_.get())->GetPoints();
    count = static_cast<int>(pts.size());
    // An array allocated with new[], so the caller must use delete[]; the points are shifted from
    // window to pad co-ordinates.
    points = new CPoint[pts.size()];
    const CPoint o = GetGlobalOrigin();
    for (size_t i = 0; i < pts.size(); ++i) points[i] = pts[i] - o;
}
