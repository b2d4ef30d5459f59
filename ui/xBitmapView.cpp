/*
 * Plays an animation in a view, one step for each timer tick. LoadSeries sets the range first_ to
 * last_, fills the picture slots and starts the timer; DoTimer then moves current_ through that
 * range and calls the virtual ShowImage. The logo view replaces only ShowImage, so it shares the
 * timer and the range but draws arcs. BroadcastTimer offers an id to all live views, and each one
 * reacts only to its own timer.
 */
#include "ui/xBitmapView.h"

#include "powerpp/window.h"
#include "rw/filepath.h"
#include "rw/rwfile.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

PP_DEFINE_TYPE(xBitmapView, 23111, "xBitmapView", CSubview::TypeInfo())
PP_DEFINE_TYPE(xLogoView, 23112, "xLogoView", xBitmapView::TypeInfo())

namespace {
std::vector<xBitmapView*>& liveViews() {
    // Being local to the function, the list is constructed at first use and so exists before the
    // first view registers.
    static std::vector<xBitmapView*> views;
    return views;
}
} // namespace

xBitmapView::xBitmapView(CSubview* parent, const CRect& frame) : CSubview(parent, frame) {
    frame0_ = GetGlobalFrame();
    liveViews().push_back(this);
}

xBitmapView::~xBitmapView() {
    // SetFirst and SetLast store any number, so the loop is clamped to the array. The initial
    // range of 0 to -1 frees nothing.
    for (std::int32_t i = std::max(first_, 0); i <= last_ && i < kMaxImages; ++i) {
        delete images_[i];
        images_[i] = nullptr;
    }
    StopTimer();
    auto& v = liveViews();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

const std::vector<xBitmapView*>& xBitmapView::Views() { return liveViews(); }

void xBitmapView::BroadcastTimer(long id) {
    // A tick may destroy views, so each pointer in the copy is checked against the live list
    // before it is called.
    const std::vector<xBitmapView*> views = liveViews();
    for (xBitmapView* v : views)
        if (std::find(liveViews().begin(), liveViews().end(), v) != liveViews().end()) v->DoTimer(id);
}

const CImage* xBitmapView::GetImage(std::int32_t index) const {
    return index >= 0 && index < kMaxImages ? images_[index] : nullptr;
}

void xBitmapView::LoadSeries(const RWCString& base, std::int32_t first, std::int32_t last) {
    // A refused range changes nothing: pictures, range and timer stay as they were.
    if (last < 0 || last > 9 || first < 0 || first > last) return;
    // The loop below leaves by break and not by return, so the saved directory is restored on
    // every path from here.
    DIRECTORY saved;
    xvt_fsys_get_dir(&saved);
    xvt_fsys_set_dir_startup();
    current_ = first_ = first;
    last_ = last;
    for (std::int32_t i = first; i <= last; ++i) {
        delete images_[i];
        images_[i] = new CImage;
        const RWCString name = base + RWCString(std::to_string(i)) + ".BMP";
        const std::string path = kst::ResolvePath(name.str());
        if (RWFile::Exists(path.c_str()) && images_[i]->Read(path.c_str())) continue;
        // A failed picture leaves a null slot. ShowImage skips it, so the previous picture stays
        // on the screen for that tick.
        delete images_[i];
        images_[i] = nullptr;
        if (xvt_dm_post_ask("Don't care", "Cancel", nullptr, "Cannot read file %s from startup directory",
                            name.data()) == 1)
            break;
    }
    xvt_fsys_set_dir(&saved);
    if (CWindow* w = GetWindow()) w->SetSelectedView(this);
    StartTimer(50);
}

void xBitmapView::StartTimer(long milliseconds) {
    // Stopping first keeps the view to one timer and lets a new call change the interval.
    StopTimer();
    timer_ = xvt_timer_create(GetXVTWindow(), milliseconds);
}

void xBitmapView::StopTimer() {
    if (timer_ != 0) {
        xvt_timer_destroy(timer_);
        timer_ = 0;
    }
}

void xBitmapView::DoTimer(long id) {
    // The test for 0 keeps an id of 0 from matching a stopped timer. A hidden view keeps its place
    // in the series.
    if (id != timer_ || timer_ == 0 || !IsShown()) return;
    current_ += step_;
    // Wraps in both directions: in a range of 0 to 3, a step of 1 goes from 3 to 0 and a step of
    // -1 from 0 to 3.
    if (current_ > last_) current_ = first_;
    if (current_ < first_) current_ = last_;
    ShowImage(current_);
}

void xBitmapView::Draw(const CRect&) {}

void xBitmapView::ShowImage(std::int32_t index) {
    if (index < first_ || index > last_ || index < 0 || index >= kMaxImages || !images_[index]) return;
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect area = frame0_.Localized();
    dc.SetClip(area);
    dc.DrawImage(images_[index]->GetXVTImage(), area);
}

// ---------------------------------------------------------------------------

xLogoView::xLogoView(CSubview* parent, const CRect& frame) : xBitmapView(parent, frame) {}

xLogoView::~xLogoView() = default;

void xLogoView::ShowImage(std::int32_t index) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    dc.SetClip(frame0_.Localized());
    dc.SetDrawMode(M_XOR);
    dc.SetPen(COLOR_RED);
    dc.SetBrush(COLOR_RED, PAT_HOLLOW);
    // Exclusive-or drawing erases only if exactly the same arcs are drawn again, so the points and
    // the range must not change between two ticks. A shown_ of 0 means no trail, and frame 0
    // itself draws no arcs.
    if (shown_ != 0) DrawTrail(dc, shown_);   // drawn again it goes away
    DrawTrail(dc, index);
    shown_ = index;
}

void xLogoView::DrawTrail(CDrawingContext& dc, std::int32_t n) const {
    DrawSegment(dc, start_, middle_, n);
    DrawSegment(dc, middle_, end_, n);
}

// Three growing half circles (frames n, n-1 and n-2) advancing from the
// point along the segment, bulging down on a descending segment and up on a
// rising one.
void xLogoView::DrawSegment(CDrawingContext& dc, const CPoint& from, const CPoint& to, std::int32_t n) const {
    const float d = static_cast<float>(std::abs(last_ - first_));
    // A range of one frame has no length to divide by.
    if (d == 0) return;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const CPoint p = ToLocal(from);
    for (std::int32_t k = 0; k < 3; ++k) {
        const std::int32_t e = n - k;
        if (e <= 0) continue;
        const float r = static_cast<short>(2 * (e - 1));
        const float along = static_cast<float>(e - 1);
        // The 2 * d term cancels the radius, so the leading corner of the box lies on the segment.
        // With d = 10, dx = 100, dy = 50 and e = 4, the radius is 6 and the centre is offset by
        // (24, 9); the lower right corner is then at (30, 15), three tenths of the way along. On a
        // rising segment it is the upper right corner.
        const CPoint c(p.x + along * (dx - 2 * d) / d, p.y + along * (dy >= 0 ? dy - 2 * d : dy + 2 * d) / d);
        const CRect box(c.x - r, c.y - r, c.x + r, c.y + r);
        if (dy >= 0)
            dc.DrawArc(box, 180, 360);   // from the left point down to the right one
        else
            dc.DrawArc(box, 0, 180);     // from the right point up to the left one
    }
}
