/*
 * Lays out, colours, scrolls and paints a column of labelled boxes. SetEntries builds the rows in
 * window co-ordinates and calls Size, which works out how many fit. Marker clicks and mouse drags
 * both go through DoCommand to Scroll, which shifts the visible index range and the boxes
 * together. Draw turns the boxes back into local co-ordinates and paints just that range. These
 * steps share the boxes, the visible range and titleHeight_, so a change to one has to be carried
 * through to the others.
 */
#include "graphs/xGraphLegend.h"

#include "graphs/xGraph.h"
#include "numeric/xNumStr.h"
#include "powerpp/document.h"
#include "powerpp/window.h"

#include <algorithm>
#include <cmath>

namespace {
// Keeps the low 24 bits of a list value, so 0x01FF8040 becomes 0x00FF8040.
COLOR Rgb(std::int32_t c) { return static_cast<COLOR>(c) & 0x00FFFFFFu; }
constexpr long kScrollUpCmd = 10;
constexpr long kScrollDownCmd = 11;
} // namespace

// --- markers -------------------------------------------------------------------------------
xLegendMarker::xLegendMarker(xGraphLegend* legend, const CRect& frame, int kind) : CSubview(legend, frame), kind_(kind) {
    SetCommand(kind ? kScrollUpCmd : kScrollDownCmd);
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBrushColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);
}

void xLegendMarker::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    CRect r = GetLocalFrame();
    dc.SetPen(COLOR_BLACK);
    dc.SetBrush(COLOR_LTGRAY);
    dc.DrawRect(r);
    dc.SetFont(CFont("courier", 0, 8));
    dc.SetForeColor(COLOR_BLACK);
    dc.DrawTextBaseline(CPoint(r.left + 5, r.bottom), " ****** ");
}

void xLegendMarker::MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) { DoCommand(GetCommand(), this); }

// --- legend ---------------------------------------------------------------------------------
xGraphLegend::xGraphLegend(CSubview* enclosure, const CPoint& origin)
    : CSubview(enclosure, CRect(origin.x, origin.y, origin.x + 1, origin.y + 1)), globalOrigin_(GetGlobalOrigin()) {
    // Both constructors register a user of the shared default list and the destructor releases it;
    // a further constructor has to do the same.
    xGraph::AddDefaultListUser();
}

// The given frame also becomes maxFrame_, the cap that Size applies to later growth.
xGraphLegend::xGraphLegend(CSubview* enclosure, const CRect& frame)
    : CSubview(enclosure, frame), maxFrame_(frame), globalOrigin_(GetGlobalOrigin()) {
    xGraph::AddDefaultListUser();
}

xGraphLegend::~xGraphLegend() {
    delete list_;
    xGraph::ReleaseDefaultListUser();
}

void xGraphLegend::SetColorList(const xColorList* list) {
    // The first list wins: once list_ is set, later calls change nothing. The legend owns the copy
    // and deletes it in its destructor.
    if (list_ || !list) return;
    list_ = new xColorList(*list);
    colourType_ = 0;
}

// The result belongs to the legend or to xGraph, so the caller must not delete it.
xColorList* xGraphLegend::GetColorList() const {
    return list_ ? list_ : xGraph::GetDefaultColorList(kLinearScale, xGraph::GetDefaultColorType());
}

void xGraphLegend::AssignColours() {
    // Does nothing while the default colour type is the one last used; resetting colourType_ to 0
    // is how SetEntries and SetColorList ask for a new assignment.
    if (entries_.empty() || colourType_ == xGraph::GetDefaultColorType()) return;
    colourType_ = xGraph::GetDefaultColorType();
    xColorList* list = GetColorList();
    const int n = list ? list->GetLength() : 0, m = static_cast<int>(entries_.size());
    nColours_ = n;
    // Spreads the entries over the whole list, first to first and last to last. With 10 colours
    // and 4 entries the step is 3 and the picks are 0, 3, 6 and 9; with 3 colours and 5 entries it
    // is 0.5 and neighbours share colours: 0, 0, 1, 1, 2.
    const double step = n > 1 && m > 1 ? double(n - 1) / (m - 1) : 1.0;
    for (int i = 0; i < m; ++i) {
        int k = std::clamp(static_cast<int>(std::floor(i * step)), 0, std::max(0, n - 1));
        entries_[static_cast<size_t>(i)].colour = n > 0 ? Rgb(list->LongArray::operator[](list->GetFirst() + k)) : 0;
    }
}

short xGraphLegend::SetEntries(const std::vector<RWCString>& labels) {
    try {
        entries_.assign(labels.size(), Entry{});
    } catch (const std::bad_alloc&) {
        // Running out of memory leaves an empty legend and returns 0.
        entries_.clear();
        return 0;
    }
    colourType_ = 0;
    AssignColours();
    const CRect g = GetGlobalFrame();
    const float T = static_cast<float>(titleHeight_);
    // With g.top at 100 and no title the first box spans 103 to 114 and the next 115 to 126, a
    // pitch of 12.
    CRect box(g.left + 3, g.top + 3 + T, g.left + 14, g.top + 14 + T);
    for (size_t i = 0; i < labels.size(); ++i) {
        entries_[i].box = box;
        entries_[i].label = labels[i];
        box = CRect(box.left, box.bottom + 1, box.right, box.bottom + 1 + 11);
    }
    CRect f = GetFrame();
    if (!entries_.empty()) {
        const CRect& last = entries_.back().box;
        // Boxes are in window co-ordinates but the frame is relative to the enclosure, hence the
        // subtraction of the enclosure's origin.
        CPoint o = GetEnclosure() ? GetEnclosure()->GetGlobalOrigin() : CPoint();
        f.bottom = last.bottom + 3 - o.y;
        f.right = last.right + static_cast<float>(GetMaxLabelWidth()) + 5 - o.x;
    }
    Size(f);
    return 1;
}

short xGraphLegend::SetValues(const FloatArray& values) {
    std::vector<RWCString> labels;
    for (int i = values.GetFirst(); i <= values.GetLast(); ++i) labels.push_back(xNumStr(values[i], format_));
    return SetEntries(labels);
}

int xGraphLegend::GetMaxLabelWidth() const {
    int w = 0;
    WINDOW win = GetXVTWindow();
    XVT_FNTID saved = nullptr;
    if (win) {
        // Measuring needs the legend's font mapped into the window, so the window's own font is
        // saved first and put back afterwards.
        saved = xvt_font_create();
        xvt_font_copy(saved, xvt_dwin_get_font(win));
        font_.Map(win);
    }
    for (const Entry& e : entries_)
        w = std::max(w, win ? xvt_dwin_get_text_width(win, e.label.data(), -1) : font_.GetTextWidth(e.label));
    if (win) {
        xvt_dwin_set_font(win, saved);
        xvt_font_destroy(saved);
    }
    return w;
}

const CEnvironment* xGraphLegend::RefreshEnvironment() {
    CEnvironment env = GetEnvironment() ? *GetEnvironment() : CEnvironment();
    SetEnvironment(env, FALSE);
    return GetEnvironment();
}

float xGraphLegend::Pitch() const {
    return entries_.empty() ? 12.0f : std::floor(entries_.front().box.Height() + 1);
}

void xGraphLegend::Size(const CRect& frame) {
    CRect f = frame;
    if (GetEnclosure()) {
        // An empty intersection is ignored: a legend wholly outside its enclosure keeps the
        // requested frame instead of collapsing.
        CRect inside = f.Intersect(GetEnclosure()->GetLocalFrame());
        if (!inside.IsEmpty()) f = inside;
    }
    if (maxFrame_.Width() > 0 && maxFrame_.Height() > 0) {
        f.right = f.left + std::min(f.Width(), maxFrame_.Width());
        f.bottom = f.top + std::min(f.Height(), maxFrame_.Height());
    }
    // The entries follow the move in GlobalFrameChanged.
    // Layout: as many entries as fit, with the down marker when some do not.
    const int n = static_cast<int>(entries_.size());
    firstVisible_ = 0;
    lastVisible_ = n - 1;
    const float pitch = Pitch();
    // Five untitled rows need 5 * 12 + 5 = 65, which gives k = 5 and no clipping. At a height of
    // 40, k is 2, the visible rows are 0 and 1, and the frame shrinks to 30.
    const int k = static_cast<int>(std::floor((f.Height() - 5 - titleHeight_) / pitch));
    bool clipped = k < n;
    if (clipped) {
        lastVisible_ = k - 1;
        f.bottom = f.top + pitch * k + titleHeight_ + 6;
    }
    // The frame must be set before ShowMarker, which places the marker from the local frame.
    CView::Size(f);
    DeleteMarker(up_);
    if (clipped) ShowMarker(0);
    else DeleteMarker(down_);
}

void xGraphLegend::ShowMarker(int kind) {
    const CRect l = GetLocalFrame();
    const float H = l.Height(), W = l.Width(), T = static_cast<float>(titleHeight_);
    const float h = entries_.empty() ? 11 : entries_[static_cast<size_t>(std::clamp(lastVisible_, 0, static_cast<int>(entries_.size()) - 1))].box.Height();
    // A marker lies over the first or last visible row. In a frame 30 high with rows of 11 the
    // lower one starts at 15, just where the second box does.
    CRect r = kind ? CRect(3, T + 3, W - 3, T + 3 + h) : CRect(3, H - h - 4, W - 3, H - 3);
    xLegendMarker*& m = kind ? up_ : down_;
    if (m) {
        m->Size(r);
        m->Invalidate();
    } else {
        m = new xLegendMarker(this, r, kind);
    }
}

// A marker may go while it handles its own click: it leaves the legend at
// once and is deleted on the next pass of the event loop.
void xGraphLegend::DeleteMarker(xLegendMarker*& m) {
    // Takes the pointer by reference so that up_ or down_ becomes null, which tells ShowMarker to
    // create a new marker next time.
    if (!m) return;
    m->Invalidate();
    if (CWindow* w = GetWindow()) {
        // The window may still refer to the marker as the view under the mouse or the trapping
        // view; both are let go before it is deleted.
        if (w->GetViewUnderMouse() == m) w->SetViewUnderMouse(nullptr);
        if (w->GetTrappingView() == m) w->ReleasePointer();
    }
    RemoveSubview(m);
    pp::DeferDelete(m);
    m = nullptr;
}

void xGraphLegend::Scroll(int direction) {
    const float pitch = Pitch();
    const int n = static_cast<int>(entries_.size());
    if (direction > 0) {   // up: earlier entries come into view
        if (firstVisible_ <= 0) return;
        --firstVisible_;
        --lastVisible_;
        ShowMarker(0);
        for (Entry& e : entries_) e.box.Translate(0, pitch);
        if (firstVisible_ == 0) DeleteMarker(up_);
    } else {
        if (lastVisible_ >= n - 1) return;
        // With five rows and 0 to 1 visible, this gives 1 to 2 and moves the boxes up one pitch.
        // At 3 to 4 the lower marker goes.
        ++firstVisible_;
        ++lastVisible_;
        ShowMarker(1);
        for (Entry& e : entries_) e.box.Translate(0, -pitch);
        if (lastVisible_ == n - 1) DeleteMarker(down_);
    }
    Invalidate();
}

BOOLEAN xGraphLegend::DoCommand(long id, void*) {
    if (id == kScrollUpCmd) Scroll(1);
    else if (id == kScrollDownCmd) Scroll(-1);
    return TRUE;
}

void xGraphLegend::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    dragging_ = 1;
    CSubview::MouseDown(p, button, shift, control);
}

void xGraphLegend::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (dragging_) {
        const float dy = p.y - dragRef_.y;
        // The reference point moves only when a step is due, so small movements add up. A single
        // long movement still scrolls one row.
        if (std::fabs(dy) > Pitch()) {
            dragRef_ = p;
            if (dy < 0 && up_) DoCommand(kScrollUpCmd, nullptr);
            else if (dy > 0 && down_) DoCommand(kScrollDownCmd, nullptr);
        }
    }
    CSubview::MouseMove(p, button, shift, control);
}

void xGraphLegend::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    dragging_ = 0;
    CSubview::MouseUp(p, button, shift, control);
}

void xGraphLegend::GlobalFrameChanged() {
    const CPoint now = GetGlobalOrigin();
    const CPoint moved = now - globalOrigin_;
    // The stored origin is the base for the next difference; without this update the same move
    // would be added to the boxes again.
    globalOrigin_ = now;
    if (moved.x != 0 || moved.y != 0)
        for (Entry& e : entries_) e.box.Translate(moved);
    CSubview::GlobalFrameChanged();
}

void xGraphLegend::SetTitle(const RWCString& text) {
    const bool had = !CView::GetTitle().isNull(), has = !text.isNull();
    CView::SetTitle(text);
    // Only gaining or losing a title alters the layout; replacing one text by another does not
    // move the rows.
    if (had == has) return;
    // Has to be set before Size, which subtracts it from the height when counting rows.
    titleHeight_ = has ? 11 : 0;
    if (entries_.empty()) return;
    const float d = has ? 11.0f : -11.0f;
    for (Entry& e : entries_) e.box.Translate(0, d);
    CRect f = GetFrame();
    f.bottom += d;
    Size(f);
}

void xGraphLegend::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    // Repeated at each paint so that a changed default colour type shows without new entries.
    AssignColours();
    CFont f = font_;
    if (CUnits* u = GetUnits()) f.SetSize(u->FontSize(f.GetSize()));
    dc.SetFont(f);
    dc.SetForeColor(COLOR_BLACK);
    const CEnvironment* env = GetEnvironment();
    const COLOR back = env && env->GetBackgroundColor() != COLOR_UNSET ? env->GetBackgroundColor() : COLOR_WHITE;
    CRect inner = GetLocalFrame();
    inner.Inflate(-1);
    dc.SetPen(back);
    dc.SetBrush(back);
    dc.DrawRect(inner);
    const CPoint o = GetGlobalOrigin();
    for (int i = firstVisible_; i <= lastVisible_ && i < static_cast<int>(entries_.size()); ++i) {
        // lastVisible_ can be -1 or lie past the end of an empty legend, so the index is checked
        // at both ends.
        if (i < 0) continue;
        const Entry& e = entries_[static_cast<size_t>(i)];
        COLOR pen = !outline_ ? e.colour : (hook_ ? OutlineHook(e) : COLOR_BLACK);
        dc.SetBrush(e.colour);
        dc.SetPen(pen);
        CRect b = e.box;
        b.Translate(-o.x, -o.y);
        dc.DrawRect(b);
        dc.DrawTextBaseline(CPoint(b.right + 2, b.bottom), e.label);
    }
    if (frame_) dc.DrawInsetFrame(inner, 1, COLOR_DKGRAY, (back & 1) ? COLOR_LTGRAY : COLOR_WHITE);
    if (titleHeight_) {
        dc.SetForeColor(COLOR_BLUE);
        dc.DrawTextBaseline(CPoint(3, static_cast<float>(titleHeight_) + 2), CView::GetTitle());
    }
}
