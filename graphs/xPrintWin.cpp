#include "graphs/xPrintWin.h"

#include "graphs/xPrintPreview.h"
#include "graphs/xSketchPad.h"

#include "core/xDoc.h"

#include "powerpp/application.h"
#include "powerpp/native.h"
#include "powerpp/printmgr.h"
#include "powerpp/shapes.h"
#include "powerpp/window.h"
#include "rw/rwtime.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_print.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr float kVersion = 3.3f;

int Trunc(float v) { return static_cast<int>(v); }

// A view fits on the page when no more than 5 pixels of it are cut off.
bool FitsOn(const CRect& page, const CRect& f) {
    return Trunc(page.Intersect(f).Height()) >= Trunc(f.Height() - 5);
}

// The drawn extents (left, right) of the texts in a row of pages, in the
// print area's virtual co-ordinates (o is the area's global origin): each
// text view's widest line where its placement puts it in its frame.
void CollectTextSpans(const CSubview* view, const CPoint& o, const CRect& row,
                      std::vector<std::pair<float, float>>& spans) {
    for (const CView* sub : view->GetSubviews()) {
        if (!sub->IsShown()) continue;
        if (auto* text = dynamic_cast<const CText*>(sub)) {
            CRect f = sub->GetGlobalFrame();
            f.Translate(CPoint(-o.x, -o.y));
            if (f.top >= row.bottom || f.bottom <= row.top) continue;
            const CFont& font = sub->GetEnvironment()->GetFont();
            float widest = 0;
            std::string line;
            for (const char* c = text->GetText().data();; ++c) {
                if (*c == '\n' || *c == '\0') {
                    widest = std::max(widest, static_cast<float>(font.GetTextWidth(line.c_str())));
                    line.clear();
                    if (*c == '\0') break;
                } else if (*c != '\r') {
                    line += *c;
                }
            }
            if (widest <= 0) continue;
            float left = f.left;
            if (text->GetPlacement() == PLACE_RIGHT) left = f.right - widest;
            else if (text->GetPlacement() == PLACE_CENTER) left = f.left + (f.Width() - widest) / 2;
            spans.emplace_back(left, left + widest);
        }
        if (auto* s = dynamic_cast<const CSubview*>(sub)) CollectTextSpans(s, o, row, spans);
    }
}

PRINT_RCD AppPrintRecord() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetPrintRecord() : nullptr;
}
} // namespace

CRect& CurrentPrintPage() {
    static CRect page;
    return page;
}

// A scroll bar of a print area: it scrolls the area, and the two forget
// each other whichever goes first.
class xPrintAreaBar : public NScrollBar {
public:
    xPrintAreaBar(CSubview* enclosure, const CRect& frame, Direction dir, xPrintWin* area)
        : NScrollBar(enclosure, frame, dir, area), area_(area) {}
    ~xPrintAreaBar() override {
        if (area_) area_->BarGone(this);
    }
    void Forget() {
        area_ = nullptr;
        SetOwner(nullptr);
    }

private:
    xPrintWin* area_;
};

xPrintWin::xPrintWin(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight)
    : CScroller(enclosure, frame, virtualWidth, virtualHeight) {}

NScrollBar* xPrintWin::GetHBar() const { return hBar_; }
NScrollBar* xPrintWin::GetVBar() const { return vBar_; }

void xPrintWin::BarGone(const xPrintAreaBar* bar) {
    if (bar == hBar_) hBar_ = nullptr;
    if (bar == vBar_) vBar_ = nullptr;
}

void xPrintWin::SetScrollBars(bool horizontal, bool vertical, float line, float page) {
    SetHScrollBar(horizontal ? TRUE : FALSE);
    SetVScrollBar(vertical ? TRUE : FALSE);
    SetHIncrements(line, page);
    SetVIncrements(line, page);
    CSubview* home = GetEnclosure();
    auto make = [&](xPrintAreaBar*& bar, bool on, NScrollBar::Direction dir) {
        if (!on || !home) {
            delete bar;
            bar = nullptr;
        } else if (!bar) {
            bar = new xPrintAreaBar(home, CRect(0, 0, 16, 16), dir, this);
        }
        if (bar) bar->SetIncrements(static_cast<int>(line), static_cast<int>(page));
    };
    make(hBar_, horizontal, NScrollBar::Horizontal);
    make(vBar_, vertical, NScrollBar::Vertical);
    AdjustScrollBars();
}

void xPrintWin::PlaceBars() {
    // Only while the area is at home: on a print page or in the preview the
    // bars stay where they are.
    const CRect f = GetFrame();
    const float hh = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    const float vw = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    if (hBar_ && hBar_->GetEnclosure() == GetEnclosure())
        hBar_->Size(CRect(f.left, f.bottom - hh, f.right - (vBar_ ? vw : 0), f.bottom));
    if (vBar_ && vBar_->GetEnclosure() == GetEnclosure())
        vBar_->Size(CRect(f.right - vw, f.top, f.right, f.bottom - (hBar_ ? hh : 0)));
}

void xPrintWin::UpdateBars() {
    const CRect inner = GetInnerFrame();
    const CRect& v = GetVirtualFrame();
    const CPoint& o = GetScrollingOrigin();
    if (hBar_) {
        hBar_->SetRange(0, static_cast<int>(std::max(0.0f, v.Width() - inner.Width())));
        hBar_->SetPosition(static_cast<int>(-o.x));
    }
    if (vBar_) {
        vBar_->SetRange(0, static_cast<int>(std::max(0.0f, v.Height() - inner.Height())));
        vBar_->SetPosition(static_cast<int>(-o.y));
    }
}

void xPrintWin::ScrollViews(const CPoint& origin) {
    CScroller::ScrollViews(origin);
    UpdateBars();
}

void xPrintWin::AdjustScrollBars() {
    CScroller::AdjustScrollBars();
    PlaceBars();
    UpdateBars();
}

xPrintWin::~xPrintWin() {
    // The bars go with the area.
    for (xPrintAreaBar* bar : {hBar_, vBar_})
        if (bar) {
            bar->Forget();
            delete bar;
        }
    hBar_ = vBar_ = nullptr;
    if (preview_) {
        CWindow* p = preview_;
        preview_ = nullptr;
        p->Close();
    }
}

void xPrintWin::SetVirtualFrame(float width, float height) {
    CScroller::SetVirtualFrame(width + 25, height + 25);
    ScrollViews(GetScrollingOrigin());
}

void xPrintWin::EnlargeToFit(const CRect& r) {
    // The rectangle 25 wider and taller, the margin taken once: the frame is
    // set through SetVirtualFrame, which adds the 25 itself.
    const CRect v = GetVirtualFrame();
    const float w = std::max(v.Width(), r.right + 25), h = std::max(v.Height(), r.bottom + 25);
    if (w != v.Width() || h != v.Height()) SetVirtualFrame(w - 25, h - 25);
}

void xPrintWin::ShiftSubviews(const CPoint& offset) {
    if (offset.x == 0 && offset.y == 0) return;
    std::vector<CView*> views = GetSubviews();
    for (CView* v : views) v->SetOrigin(offset);
}

long xPrintWin::FindPage(const CRect& page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (static_cast<const CRect&>(*pages_[i]) == page) return static_cast<long>(i);
    return -1;
}

long xPrintWin::ScanForPrintPages(float sx, float sy, const CRect& page) {
    if (!pages_.empty()) return static_cast<long>(pages_.size());
    const CRect v = GetVirtualFrame();
    const float w = page.Width() * sx;
    // Every page but the first is drawn below the top reserve, so every row
    // is cut that much shorter than the page: nothing falls off the paper.
    const float h = page.Height() * sy - kTopReserve;
    if (!(w > 0) || !(h > 0)) return 0;
    CRect r(v.left, v.top, v.left + w, v.top + h);
    while (r.top <= v.bottom) {
        AdjustPageBreak(this, r);
        const float bottom = r.bottom;
        // A view taller than the page would stop the rows: cut it.
        const float next = bottom > r.top ? bottom : r.top + h;
        // Columns: a text that a page's right edge would cut (a section
        // title over a section wider than the page) starts the next column
        // when it fits on one page, as a view cut by the bottom starts the
        // next row. Texts are measured on the screen and printed in the
        // printer's fonts: a few pixels of room on either side.
        std::vector<std::pair<float, float>> spans;
        CollectTextSpans(this, GetGlobalOrigin(), r, spans);
        while (r.left <= v.right) {
            for (bool moved = true; moved;) {
                moved = false;
                for (auto [left, right] : spans) {
                    left -= 3;
                    right += 3;
                    if (left > r.left && left < r.right && right > r.right && right - left <= w) {
                        r.right = left;
                        moved = true;
                    }
                }
            }
            CRect p = r;
            p.Inflate(2, 2);
            pages_.push_back(std::make_unique<xPrintPage>(p));
            r.left = r.right;
            r.right = r.left + w;
        }
        r = CRect(v.left, next, v.left + w, next + h);
    }
    return static_cast<long>(pages_.size());
}

int xPrintWin::AdjustPageBreak(CSubview* view, CRect& r) {
    bool fitMark = false;
    float candidate = r.bottom;
    bool found = false;
    // Pages lie on the virtual frame: frames are taken relative to the print area.
    const CPoint o = GetGlobalOrigin();
    for (CView* sub : view->GetSubviews()) {
        CRect f = sub->GetGlobalFrame();
        f.Translate(CPoint(-o.x, -o.y));
        const bool fits = FitsOn(r, f) || (f.bottom < r.bottom && f.bottom > r.top);
        if (!fits && f.bottom > r.bottom && r.bottom - f.top > 0 && fitMark && f.top > r.top) {
            candidate = std::min(candidate, f.top);
            found = true;
        }
        if (fits) fitMark = true;
    }
    if (found) {
        r.bottom = candidate;
        return 1;
    }
    for (CView* sub : view->GetSubviews())
        if (auto* s = dynamic_cast<CSubview*>(sub))
            if (AdjustPageBreak(s, r)) return 1;
    return 0;
}

int xPrintWin::DrawSubviewsAdjusted(CSubview* view, const CRect& page) {
    int drawn = 0;
    std::vector<CView*> views = view->GetSubviews();
    for (CView* sub : views) {
        const CRect f = sub->GetGlobalFrame();
        if (page.Intersect(f).IsEmpty() || !FitsOn(page, f)) continue;
        // Whole in height; cut at the page's sides, where the next column
        // of pages goes on (a column may end before the paper does).
        sub->DoDraw(f.Intersect(sub->GetClippedFrame()).Intersect(CRect(page.left, f.top, page.right, f.bottom)));
        drawn = 1;
    }
    if (drawn) return 1;
    for (CView* sub : views)
        if (auto* s = dynamic_cast<CSubview*>(sub))
            if (DrawSubviewsAdjusted(s, page)) return 1;
    return 0;
}

void xPrintWin::DrawSubviews(CSubview* view, const CRect& r) {
    std::vector<CView*> views = view->GetSubviews();
    for (CView* sub : views) sub->DoDraw(r);
}

int xPrintWin::CheckPageSetup(float pageHeight, float pageWidth, float sx, float sy) {
    if (!pages_.empty() && (sx != hScale_ || sy != vScale_ || pageHeight != pageHeight_ || pageWidth != pageWidth_)) {
        pages_.clear();
        if (xvt_dm_post_ask("Yes", "No", nullptr, "%s%s",
                            "Printer/Page setup has been changed since last PrintPreview was used. ",
                            " Do you wish to proceed with new settings?") != 0)
            return 0;
    }
    pageHeight_ = pageHeight;
    pageWidth_ = pageWidth;
    hScale_ = sx;
    vScale_ = sy;
    return 1;
}

BOOLEAN xPrintWin::DoPrint(const CRect& frame) {
    (void)frame;
    // The window's units map its screen pixels onto the printer's.
    if (!GetUnits()) return FALSE;
    PRINT_RCD rcd = AppPrintRecord();
    if (!rcd || !xvt_print_is_valid(rcd)) {
        xvt_dm_post_error("Invalid printer information.");
        return FALSE;
    }
    long ph = 0, pw = 0, vres = 0, hres = 0;
    if (!xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres) || hres <= 0 || vres <= 0) {
        xvt_dm_post_error("Invalid printer information.");
        return FALSE;
    }
    const float sx = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES)) / static_cast<float>(hres);
    const float sy = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_VRES)) / static_cast<float>(vres);
    if (!CheckPageSetup(static_cast<float>(ph), static_cast<float>(pw), sx, sy)) return FALSE;
    CurrentPrintPage() = CRect(0, 0, static_cast<float>(pw), static_cast<float>(ph));

    printFailed_ = false;
    const CPoint origin = GetScrollingOrigin();
    ScrollViews(CPoint(0, 0));
    ScanForPrintPages(sx, sy, CurrentPrintPage());
    // Once the pages are cut, the virtual frame is made to hold just the
    // views, with a margin of 5 on every side besides the 25 the area keeps.
    ShrinkToFit();
    CRect grown = GetVirtualFrame();
    grown.Inflate(5, 5);
    EnlargeToFit(grown);

    CWindow* home = GetWindow();
    title_ = !GetTitle().isNull() ? GetTitle() : home ? home->GetTitle() : RWCString();
    printed_ = 0;
    queued_ = 0;
    CPrintMgr mgr;
    for (const auto& p : pages_)
        if (p->IsSelected()) mgr.Insert(this, *p, queued_++);
    const RWCString job = RWCString("Kestrane-") + title_;
    BOOLEAN ok = FALSE;
    if (queued_ > 0 && xvt_print_choose_output(rcd, job.data())) {
        // A PDF file is replaced only by a job that printed every page: the
        // pages go into a new file beside it, renamed over it at the end.
        const std::string target = xvt_print_get_output_file(rcd);
        const std::string temp = target.empty() ? std::string() : kst::MakeTempBeside(target);
        if (!temp.empty()) xvt_print_set_output_file(rcd, temp.c_str());
        ok = mgr.Print(rcd, job);
        printFailed_ = mgr.Failed();
        if (!temp.empty()) {
            xvt_print_set_output_file(rcd, target.c_str());
            if (!kst::FinishReplace(temp, target, ok != FALSE) && ok) {
                ok = FALSE;
                printFailed_ = true;
            }
        }
    }
    // A selection made in the preview serves one print job.
    pages_.clear();
    // Back where it was, as far as the new virtual frame reaches.
    ScrollViews(origin);
    AdjustScrollBars();
    return ok;
}

void xPrintWin::DoPrintDraw(const CRect& page) {
    CUnits* units = GetUnits();
    if (!units) return;
    const CPoint g = GetGlobalOrigin();
    const CRect v = GetVirtualFrame();
    long index = FindPage(page);
    if (index < 0) index = printed_;
    // The views move down by the reserve, and so does the area they are
    // drawn in: the lowest part of the row is on this page, not cut off.
    CRect q = PageDrawArea(page, index);
    q.Translate(g.x, g.y);
    const CPoint shift(v.left - page.left, v.top - page.top + TopReserve(index));
    ShiftSubviews(shift);
    // The page is drawn in printer pixels: the views' drawing goes through
    // the units' printer mapping.
    units->SetOutput(CUnits::kPrinter);
    units->Apply();
    WINDOW w = GetXVTWindow();
    if (w) xvt_dwin_set_clip(w, nullptr);
    if (adjusted_) DrawSubviewsAdjusted(this, q);
    else DrawSubviews(this, q);
    ++printed_;
    DrawPageFooter(GetWindow(), 1.0f, 1.0f, printed_, queued_);
    if (w) xvt_dwin_set_clip(w, nullptr);
    units->SetOutput(CUnits::kScreen);
    units->Apply();
    ShiftSubviews(CPoint(-shift.x, -shift.y));
}

RWCString xPrintWin::FooterTitleText() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Kestrane V%5.2f-", static_cast<double>(kVersion));
    return RWCString(buf) + title_;
}

RWCString xPrintWin::FooterPageText(long n, long m) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Page %ld of  %ld     ", n, m);
    return RWCString(buf) + RWTime().asString();
}

void xPrintWin::DrawPageFooter(CView* win, float fx, float fy, long n, long m) {
    if (!win || !footer_) return;
    WINDOW w = win->GetXVTWindow();
    if (!w) return;
    if (title_.isNull()) {
        CWindow* home = GetWindow();
        title_ = !GetTitle().isNull() ? GetTitle() : home ? home->GetTitle() : RWCString();
    }
    xvt_dwin_set_back_color(w, COLOR_WHITE);
    xvt_dwin_set_fore_color(w, COLOR_BLUE);
    CPEN pen;
    pen.color = COLOR_BLACK;
    pen.width = 1;
    pen.pat = PAT_SOLID;
    pen.style = P_SOLID;
    xvt_dwin_set_cpen(w, &pen);
    xvt_dwin_set_opaque_text(w, TRUE);
    // The frame and the places are the window's logical units, the texts
    // drawn where the units put them; the font scales with the screen
    // mapping only (on paper its points need none).
    // The texts stand three font heights of 8 points above the bottom.
    CUnits* units = win->GetUnits();
    const long s = units ? units->FontSize(8) : 8;
    const CRect f = win->GetGlobalFrame();
    const float y = (f.bottom - 3 * 8) * fy;
    const PNT left = ToDevice(units, CPoint((f.left + 1) * fx, y));
    const PNT right = ToDevice(units, CPoint((f.left + 0.75f * f.Width()) * fx, y));
    XVT_FNTID bold = xvt_font_create_desc("helvetica", 16, s);
    xvt_dwin_set_font(w, bold);
    xvt_dwin_draw_text(w, left.h, left.v, FooterTitleText().data(), -1);
    xvt_font_destroy(bold);
    XVT_FNTID plain = xvt_font_create_desc("helvetica", 0, s);
    xvt_dwin_set_font(w, plain);
    xvt_dwin_draw_text(w, right.h, right.v, FooterPageText(n, m).data(), -1);
    xvt_font_destroy(plain);
    xvt_dwin_set_opaque_text(w, FALSE);
}

std::unique_ptr<CUnits> xPrintWin::PrinterUnits(PRINT_RCD rcd) {
    long ph = 0, pw = 0, vres = 0, hres = 0;
    if (!xvt_print_is_valid(rcd) || !xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres) || hres <= 0 ||
        vres <= 0)
        return nullptr;
    const float sh = static_cast<float>(std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES)));
    const float sv = static_cast<float>(std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_VRES)));
    return std::make_unique<CUnits>(1.0f, 1.0f, static_cast<float>(hres) / sh, static_cast<float>(vres) / sv);
}

int xPrintWin::ShowPrintPreview() {
    PRINT_RCD rcd = AppPrintRecord();
    if (!rcd || !xvt_print_is_valid(rcd)) {
        xvt_dm_post_error("Invalid printer information.");
        return 0;
    }
    pages_.clear();
    // The pages lie on the virtual frame from its corner.
    const CPoint origin = GetScrollingOrigin();
    ScrollViews(CPoint(0, 0));
    auto* preview = new PrintPreview(this);
    if (!preview->IsBuilt()) {
        preview->Close();
        ScrollViews(origin);
        return 0;
    }
    preview_ = preview;
    preview->DoModal();
    preview_ = nullptr;
    ScrollViews(origin);
    Invalidate();
    return 1;
}

void xPrintWin::PreviewClosed() {
    preview_ = nullptr;
    Invalidate();
}

CView* xPrintWin::FindEventTarget(const CPoint& p) {
    CView* hit = CScroller::FindEventTarget(p);
    if (hit != this) return hit;
    const std::vector<CView*> views = GetSubviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (PPCanCast<xSketchPad>(*it) && (*it)->IsVisible() && (*it)->HitTest(p)) return *it;
    return this;
}
