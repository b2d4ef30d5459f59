// Views and subviews: frames, visibility, drawing, hit testing and the
// dispatch of mouse calls.
#include "powerpp/view.h"
#include "powerpp/window.h"

// A point of the view's co-ordinates in its window's.
CPoint CPoint::GetGlobal(const CView* view) const {
    return view ? *this + view->GetGlobalOrigin() : *this;
}

#include <algorithm>

// A base is named by calling its TypeInfo(), whose function-local static is built on that first
// call. A base's entry therefore exists before the derived one, whatever order the files' statics
// start in.
PP_DEFINE_TYPE(CView, 5000010, "CView", CNotifier::TypeInfo())
PP_DEFINE_TYPE(CSubview, 5000011, "CSubview", CView::TypeInfo())

namespace {
const CEnvironment& DefaultEnvironment() {
    // Built on first use and shared by the views that find no environment of their own or in an
    // enclosure.
    static CEnvironment env;
    return env;
}
} // namespace

// ---------------------------------------------------------------------------
CView::CView(CSubview* enclosure, const CRect& frame) : CNotifier(enclosure), enclosure_(enclosure), frame_(frame) {
    // The end of the list is the top of the stack. ~CSubview deletes what is still listed, so an
    // enclosed view must come from new or leave the list first.
    if (enclosure_) enclosure_->subviews_.push_back(this);
}

CView::~CView() {
    // This must come before Detach: the window is found through the enclosure, and it has to drop
    // its pointers to this view.
    if (CWindow* w = GetWindow(); w && w != this) w->ViewDestroyed(this);
    Detach();
}

void CView::Detach() {
    // Without an enclosure there is nothing to leave, so a second call does no harm. Clearing the
    // supervisor also cuts the path by which commands went up to the enclosure.
    if (!enclosure_) return;
    auto& v = enclosure_->subviews_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    enclosure_ = nullptr;
    SetSupervisor(nullptr);
}

// The nearest enclosing window: a window answers itself (CWindow::GetWindow),
// any other view asks its enclosure.
CWindow* CView::GetWindow() const { return enclosure_ ? enclosure_->GetWindow() : nullptr; }

WINDOW CView::GetXVTWindow() const {
    CWindow* w = GetWindow();
    return w ? w->GetXVTWindow() : NULL_WIN;
}

CPoint CView::GetGlobalOrigin() const {
    // Each level adds its own top left to its enclosure's origin. With the enclosure's origin at
    // (100, 50) and a frame at (10, 5), the result is (110, 55).
    CPoint o = enclosure_ ? enclosure_->GetGlobalOrigin() : CPoint();
    return o + frame_.GetTopLeft();
}

CRect CView::GetGlobalFrame() const {
    CPoint o = GetGlobalOrigin();
    return CRect(o.x, o.y, o.x + frame_.Width(), o.y + frame_.Height());
}

CRect CView::GetClippedFrame() const {
    CRect g = GetGlobalFrame();
    // Every enclosure up the chain can cut the frame further; once nothing is left the remaining
    // ones cannot change that.
    for (const CSubview* e = enclosure_; e; e = e->enclosure_) {
        g = g.Intersect(e->GetGlobalFrame());
        if (g.IsEmpty()) break;
    }
    return g;
}

void CView::Size(const CRect& frame) { DoSize(frame); }

void CView::DoSize(const CRect& frame) {
    // An unchanged frame sends no notifications and queues no redraw.
    if (frame == frame_) return;
    bool shown = IsShown() && GetWindow();
    // The area is queued twice, here with the old frame and at the end with the new one, so that
    // the place the view leaves is painted too.
    if (shown) Invalidate();
    // Taken before the frame changes, because the glue works from the difference between the old
    // and new sizes.
    CRect oldLocal = GetLocalFrame();
    frame_ = frame;
    if (auto* s = dynamic_cast<CSubview*>(this)) s->GlueSubviews(oldLocal, GetLocalFrame());
    // Runs once the new frame and the subviews' frames are set, so that whatever follows the view
    // reads final positions.
    GlobalFrameChanged();
    if (shown) Invalidate();
}

void CView::SetOrigin(const CPoint& offset) {
    CRect r = frame_;
    r.Translate(offset);
    DoSize(r);
}

void CView::DoGlue(const CRect& oldE, const CRect& newE) {
    // Only changes of size count. If the enclosure grows from 200 to 250 wide, dw is 50: glued
    // left and right, the right edge moves by 50; glued right only, both edges move by 50;
    // otherwise the view stays where it is.
    float dw = newE.Width() - oldE.Width();
    float dh = newE.Height() - oldE.Height();
    if (dw == 0 && dh == 0) return;
    CRect r = frame_;
    // Any bit set in an edge's byte counts as glued.
    bool l = glue_ & GLUE_LEFT, rr = glue_ & GLUE_RIGHT, t = glue_ & GLUE_TOP, b = glue_ & GLUE_BOTTOM;
    if (rr && l) r.right += dw;
    else if (rr) r.Translate(dw, 0);
    if (b && t) r.bottom += dh;
    else if (b) r.Translate(0, dh);
    // Goes through the virtual Size, so a class that overrides it takes part; the base version
    // glues the view's own subviews in turn.
    if (r != frame_) Size(r);
}

void CView::Show() {
    if (visible_) return;
    DoShow();
    // Invalidate ignores a hidden view, so it has to follow DoShow here and precede DoHide in
    // Hide.
    Invalidate();
}

void CView::Hide() {
    if (!visible_) return;
    Invalidate();
    DoHide();
}

void CView::DoShow() {
    // DoShow and DoHide notify even when the flag already has the value, and queue no redraw; Show
    // and Hide add the check and the redraw.
    visible_ = TRUE;
    ShownChanged();
}

void CView::DoHide() {
    visible_ = FALSE;
    ShownChanged();
}

bool CView::IsShown() const {
    // One hidden enclosure is enough to hide the view, although its own flag stays set.
    for (const CView* v = this; v; v = v->enclosure_)
        if (!v->visible_) return false;
    return true;
}

void CView::Enable() {
    if (enabled_) return;
    DoEnable();
    Invalidate();
}

void CView::Disable() {
    if (!enabled_) return;
    DoDisable();
    Invalidate();
}

void CView::DoEnable() {
    enabled_ = TRUE;
    EnabledChanged();
}

void CView::DoDisable() {
    enabled_ = FALSE;
    EnabledChanged();
}

void CView::SetEnabled(BOOLEAN on, BOOLEAN redraw) {
    // Unlike Enable and Disable, this does not compare with the current state, so EnabledChanged
    // runs on every call.
    if (on) DoEnable();
    else DoDisable();
    if (redraw) Invalidate();
}

void CView::Activate() { DoActivate(); }
void CView::Deactivate() { DoDeactivate(); }
void CView::DoActivate() { active_ = TRUE; }
void CView::DoDeactivate() { active_ = FALSE; }

const CEnvironment* CView::GetEnvironment() const {
    // The nearest environment wins, starting with the view's own; the result is never null.
    for (const CView* v = this; v; v = v->enclosure_)
        if (v->env_) return v->env_.get();
    return &DefaultEnvironment();
}

void CView::SetEnvironment(const CEnvironment& env, BOOLEAN redraw) {
    // The view keeps a copy, which enclosed views without their own environment then also use.
    env_ = std::make_unique<CEnvironment>(env);
    if (redraw) Invalidate();
}

CUnits* CView::GetUnits() const {
    for (const CView* v = this; v; v = v->enclosure_)
        if (v->units_) return v->units_;
    return nullptr;
}

void CView::Draw(const CRect&) {}

void CView::DoDraw(const CRect& clip) {
    if (!visible_) return;
    CRect area = GetClippedFrame().Intersect(clip);
    if (area.IsEmpty()) return;
    // The current clip is shared state: it is narrowed for this view's Draw and put back
    // afterwards, so the next view starts from the same clip as this one.
    CRect& current = pp::CurrentDrawClip();
    CRect saved = current;
    current = current.Intersect(area);
    Draw(area);
    current = saved;
}

void CView::Invalidate() const {
    // Nothing is queued for a view that is hidden, outside a window or wholly cut off by its
    // enclosures.
    if (!IsShown()) return;
    WINDOW w = GetXVTWindow();
    if (!w) return;
    CRect g = GetClippedFrame();
    if (g.IsEmpty()) return;
    RCT r = g.ToRCT();
    xvt_dwin_invalidate_rect(w, &r);
}

void CView::InvalidateLocal(const CRect& local) const {
    if (!IsShown()) return;
    WINDOW w = GetXVTWindow();
    if (!w) return;
    CRect g = local;
    g.Translate(GetGlobalOrigin());
    // Cutting by the clipped frame keeps an oversized rectangle from queueing the neighbours. A
    // local (0, 0, 10, 10) in a view whose origin is (30, 40) becomes (30, 40, 40, 50) before the
    // cut.
    g = g.Intersect(GetClippedFrame());
    if (g.IsEmpty()) return;
    RCT r = g.ToRCT();
    xvt_dwin_invalidate_rect(w, &r);
}

void CView::Redraw() {
    Invalidate();
    if (WINDOW w = GetXVTWindow()) xvt_dwin_update(w);
}

BOOLEAN CView::HitTest(const CPoint& p) const { return frame_.Contains(p) ? TRUE : FALSE; }

void CView::MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) {}
void CView::MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) {}
void CView::MouseMove(const CPoint&, short, BOOLEAN, BOOLEAN) {}
void CView::MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) {}

void CView::DoMouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    // A disabled leaf drops the call; it is not passed on to the enclosure from here.
    if (enabled_) MouseDown(p, b, s, c);
}
void CView::DoMouseUp(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    if (enabled_) MouseUp(p, b, s, c);
}
void CView::DoMouseMove(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    if (enabled_) MouseMove(p, b, s, c);
}
void CView::DoMouseDouble(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    if (enabled_) MouseDouble(p, b, s, c);
}

BOOLEAN CView::Key(int, BOOLEAN, BOOLEAN) { return FALSE; }
// FALSE means the key was not taken; CWindow::HandleEvent then offers a key refused by the focus
// view to the window.
BOOLEAN CView::DoKey(int key, BOOLEAN shift, BOOLEAN control) { return Key(key, shift, control); }

// ---------------------------------------------------------------------------
CSubview::CSubview(CSubview* enclosure, const CRect& frame) : CView(enclosure, frame) {}

// The views must go while the list still exists, because each one erases itself from it in its
// destructor.
CSubview::~CSubview() { DeleteSubviews(); }

void CSubview::DeleteSubviews() {
    while (!subviews_.empty()) {
        CView* v = subviews_.back();
        delete v;   // the view leaves the list in its destructor
    }
}

void CSubview::ISubview(BOOLEAN visible, unsigned long glue) {
    // Sets the state through DoShow or DoHide, so no redraw is queued here.
    SetGlue(glue);
    if (visible) DoShow();
    else DoHide();
}

void CSubview::AddSubview(CView* v) {
    if (!v || v == this) return;
    // A view already enclosed here keeps its place in the stack.
    if (v->enclosure_ == this) return;
    v->Detach();
    v->enclosure_ = this;
    v->SetSupervisor(this);
    subviews_.push_back(v);
    // The frame is kept but now counts from the new enclosure, so the global frame and the shown
    // state may both differ.
    v->GlobalFrameChanged();
    v->ShownChanged();
    v->Invalidate();
}

void CSubview::RemoveSubview(CView* v) {
    if (!v || v->enclosure_ != this) return;
    // Queued while the view is still attached, as it could not find its window after Detach. From
    // then on the caller has to see to its deletion.
    v->Invalidate();
    if (CWindow* w = GetWindow()) w->ViewDestroyed(v);
    v->Detach();
    v->ShownChanged();
}

void CSubview::PlaceTopSubview(CView* v) {
    // Only the order changes; a view that is not in the list is ignored.
    auto it = std::find(subviews_.begin(), subviews_.end(), v);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.push_back(v);
    v->Invalidate();
}

void CSubview::PlaceBottomSubview(CView* v) {
    auto it = std::find(subviews_.begin(), subviews_.end(), v);
    if (it == subviews_.end()) return;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
    v->Invalidate();
}

CView* CSubview::FindSubview(long id) const {
    // This level is checked before any deeper one, so a direct subview wins over a nested view
    // with the same id even if the nested one's enclosure is listed first.
    for (CView* v : subviews_)
        if (v->GetId() == id) return v;
    for (CView* v : subviews_)
        if (auto* s = dynamic_cast<CSubview*>(v))
            if (CView* f = s->FindSubview(id)) return f;
    return nullptr;
}

CView* CSubview::FindEventTarget(const CPoint& p) {
    // Runs from the top view down. Hidden or disabled views are passed over, so the point can
    // reach a view beneath them.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        CView* v = *it;
        if (v->IsVisible() && v->IsEnabled() && v->HitTest(p)) return v;
    }
    return this;
}

CView* CSubview::FindDeepSubview(const CPoint& p) {
    CView* hit = FindEventTarget(p);
    if (hit == this) return this;
    // Each level moves the point into the hit view's co-ordinates: (50, 40) on a view at (30, 10)
    // becomes (20, 30).
    if (auto* s = dynamic_cast<CSubview*>(hit)) return s->FindDeepSubview(p - hit->GetFrame().GetTopLeft());
    return hit;
}

void CSubview::DoDraw(const CRect& clip) {
    if (!IsVisible()) return;
    CRect area = GetClippedFrame().Intersect(clip);
    if (area.IsEmpty()) return;
    CRect& current = pp::CurrentDrawClip();
    CRect saved = current;
    current = current.Intersect(area);
    // The subview draws itself first, so that the enclosed views come out on top of it.
    Draw(area);
    // A view that left during the drawing is not drawn. While none come or
    // go, each still stands in its place, and a view with thousands of
    // subviews is not searched once per subview. A hidden view, or one
    // wholly outside the area, draws nothing: it is passed over without
    // working out its frames.
    std::vector<CView*> views = subviews_;
    // Worked out once for all subviews, since finding it climbs the whole chain of enclosures.
    const CPoint origin = GetGlobalOrigin();
    for (std::size_t i = 0; i < views.size(); ++i) {
        CView* v = views[i];
        const bool inPlace = i < subviews_.size() && subviews_[i] == v;
        if (!inPlace && std::find(subviews_.begin(), subviews_.end(), v) == subviews_.end()) continue;
        if (!v->IsVisible()) continue;
        // Its global frame as GetGlobalFrame works it out.
        const CRect& f = v->frame_;
        const float left = origin.x + f.left, top = origin.y + f.top;
        // Touching edges do not count as overlap: a view at left 40 and 60 wide ends at 100 and is
        // skipped when the area starts at 100.
        if (left >= area.right || left + f.Width() <= area.left || top >= area.bottom || top + f.Height() <= area.top)
            continue;
        v->DoDraw(area);
    }
    current = saved;
}

namespace {
template <class F> void Route(CSubview* self, const CPoint& p, F call) {
    CView* hit = self->FindDeepSubview(p);
    // The point goes from self's co-ordinates to the window's and then to the hit view's. With
    // self at (10, 10), p (25, 30) and the hit view at (20, 15), local is (15, 25).
    CPoint local = p + self->GetGlobalOrigin() - hit->GetGlobalOrigin();
    // Enclosed views were already tested for this; the check matters when the hit is self. The
    // mouse method is called directly because the deepest view is already known.
    if (hit->IsEnabled()) call(hit, local);
}
} // namespace

void CSubview::DoMouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Route(this, p, [&](CView* v, const CPoint& l) { v->MouseDown(l, b, s, c); });
}
void CSubview::DoMouseUp(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Route(this, p, [&](CView* v, const CPoint& l) { v->MouseUp(l, b, s, c); });
}
void CSubview::DoMouseMove(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Route(this, p, [&](CView* v, const CPoint& l) { v->MouseMove(l, b, s, c); });
}
void CSubview::DoMouseDouble(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) {
    Route(this, p, [&](CView* v, const CPoint& l) { v->MouseDouble(l, b, s, c); });
}

void CSubview::GlobalFrameChanged() {
    for (CView* v : subviews_) v->GlobalFrameChanged();
}

void CSubview::ShownChanged() {
    for (CView* v : subviews_) v->ShownChanged();
}

void CSubview::GlueSubviews(const CRect& oldLocal, const CRect& newLocal) {
    // A copy is walked because DoGlue is virtual and may lead to changes in the list.
    std::vector<CView*> views = subviews_;
    for (CView* v : views) v->DoGlue(oldLocal, newLocal);
}
