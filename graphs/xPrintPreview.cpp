/*
 * Shows a print area's pages one at a time on a white sheet, borrowing the area's own views
 * instead of copying them. BuildPreview measures the printer's page, lets the area divide itself
 * into pages and moves its views into the page view. SetPage, UpdateButtons and ShowPage then keep
 * the page index, the controls and the views' offset in step. Each reduced drawing lends the views
 * once more, to a temporary window on a scaled pixmap. Close takes the offset back and returns the
 * views before the window goes.
 */
#include "graphs/xPrintPreview.h"

#include "powerpp/application.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"
#include "ui/xButton.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_print.h"

#include "xvt/xvt_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
long Attr(long a) { return xvt_vobj_get_attr(NULL_WIN, a); }

// A starting frame only: a successful BuildPreview sizes the window again around the fitted paper.
// On a 1280 x 1024 screen with a title height of 20 it is (5, 5, 1275, 944).
CRect PreviewFrame() {
    const float t = static_cast<float>(Attr(ATTR_TITLE_HEIGHT));
    return CRect(5, 5, static_cast<float>(Attr(ATTR_SCREEN_WIDTH)) - 5,
                 static_cast<float>(Attr(ATTR_SCREEN_HEIGHT)) - 4 * t);
}

// Called while the base class is being constructed, before the area has been checked, so a null
// area or one without a window gives a null document.
CDocument* DocumentOf(xPrintWin* area) {
    CWindow* w = area ? area->GetWindow() : nullptr;
    return w ? w->GetDocument() : nullptr;
}

// Pages count from 0 in the code and from 1 in the text: index 0 reads "Page   1".
RWCString PageText(long page) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Page %3i", static_cast<int>(page + 1));
    return buf;
}

CEnvironment ControlEnvironment() {
    CEnvironment env;
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetForegroundColor(COLOR_BLUE);
    env.SetFont(CFont("helvetica", 0, 10));
    return env;
}
} // namespace

// --- the page view -------------------------------------------------------------

xPreviewPageView::xPreviewPageView(CSubview* enclosure, const CRect& frame, xPrintWin* area)
    : CSubview(enclosure, frame), area_(area) {}

void xPreviewPageView::DoDraw(const CRect& clip) {
    if (!IsVisible()) return;
    CRect region = clip;
    // MaxRect() means that the caller named no clip; the visible part of the enclosure is then the
    // widest region worth drawing.
    if (clip == MaxRect()) region = GetEnclosure() ? GetEnclosure()->GetClippedFrame() : GetClippedFrame();
    region = region.Intersect(GetClippedFrame());
    if (region.IsEmpty()) return;
    if (pageUnits_) {
        DrawReduced(region);
        return;
    }
    if (adjusted_ && area_) area_->DrawSubviewsAdjusted(this, region);
    else CSubview::DoDraw(region);
}

void xPreviewPageView::DrawReduced(const CRect& region) {
    const float kx = pageUnits_->GetHScreenMapping(), ky = pageUnits_->GetVScreenMapping();
    // Written as negated comparisons so that a NaN is turned away too. Both factors are divisors
    // below.
    if (!(kx > 0) || !(ky > 0)) return;
    const CRect g = GetGlobalFrame();
    // Rounded up so that a broken pixel at the right or bottom edge still has a place in the
    // picture: a width of 400.3 gives 401.
    const short w = static_cast<short>(std::ceil(g.Width())), h = static_cast<short>(std::ceil(g.Height()));
    WINDOW pmap = xvt_pmap_create(GetXVTWindow(), w, h);
    if (!pmap) return;
    // The views draw in their page's pixels, as on the screen, on a window
    // of a picture of this view's size that reduces every drawing call by
    // (kx, ky); then they come back and the picture is shown. Texts shrink
    // with the frames they are laid out in, as on the printed page: fonts
    // of whole points at the reduced size would be wider than their
    // reduced frames and cut there.
    xvt_pmap_set_scale(pmap, kx, ky);
    auto* temp = new CWindow(nullptr, pmap, 0);
    // The reduction undone gives the page's size in its own pixels: a frame 400 wide at kx = 0.25
    // stands for 1600. The cap is the largest value a short co-ordinate holds.
    const float pw = std::min(32767.0f, g.Width() / kx), ph = std::min(32767.0f, g.Height() / ky);
    temp->DoSize(CRect(0, 0, pw, ph));
    PrintPreview::MoveViews(this, temp);
    // The global units are set aside while the pixmap's scale does the reducing, and put back
    // before the views return to this view.
    CUnits* previous = GetGlobalUnits();
    SetGlobalUnits(nullptr);
    {
        // The whole page: the picture is cut to the region only when shown.
        pp::FreshDrawClip fresh;
        // The page's views only where printing draws them.
        CRect whole(0, 0, pw, ph);
        if (!drawArea_.IsEmpty()) whole = whole.Intersect(drawArea_);
        if (adjusted_ && area_) area_->DrawSubviewsAdjusted(temp, whole);
        else temp->DoDraw(whole);
        if (area_ && footerPage_ > 0) area_->DrawPageFooter(temp, 1.0f, 1.0f, footerPage_, footerCount_);
    }
    SetGlobalUnits(previous);
    PrintPreview::MoveViews(temp, this);

    XVT_IMAGE img = xvt_image_create(XVT_IMAGE_RGB, w, h, 0);
    // Without an image nothing is shown, but the clean-up below still runs; the views are back in
    // this view by then.
    if (img && xvt_image_get_from_pmap(img, pmap, nullptr, nullptr)) {
        CDrawingContext dc(this);
        // The region is in global co-ordinates and the context draws in this view's own, so the
        // view's corner is subtracted: a region starting at (110, 60) in a view at (100, 50) is
        // clipped from (10, 10).
        dc.SetClip(CRect(region.left - g.left, region.top - g.top, region.right - g.left, region.bottom - g.top));
        dc.DrawImage(img, CRect(0, 0, w, h));
    }
    if (img) xvt_image_destroy(img);
    // The window goes before the pixmap it draws on.
    delete temp;
    xvt_vobj_destroy(pmap);
}

// --- the window ----------------------------------------------------------------

PrintPreview::PrintPreview(xPrintWin* area)
    : xDataWin(DocumentOf(area), PreviewFrame(), RWCString("PrintPreview: ") + (area ? area->GetTitle() : RWCString()),
               WSF_DECORATED | WSF_CLOSE, W_DOC, 9001, reinterpret_cast<WINDOW>(Attr(ATTR_TASK_WINDOW))),
      area_(area) {
    // Runs before BuildPreview because the paper is fitted to the window's frame as it stands
    // then. BuildPreview itself uses area_ unchecked, hence the test in front of it.
    KeepInParent();
    built_ = area_ && BuildPreview();
    if (built_) Invalidate();
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::KeepInParent() {
    WINDOW win = GetXVTWindow();
    if (!win) return;
    RCT room{};
    WINDOW parent = xvt_vobj_get_parent(win);
    if (parent && parent != NULL_WIN) xvt_vobj_get_client_rect(parent, &room);
    // No parent, or one with an empty client area, leaves the screen as the room. An RCT lists
    // top, left, bottom, right, so the height comes before the width.
    if (room.right <= room.left || room.bottom <= room.top)
        room = RCT{0, 0, static_cast<short>(Attr(ATTR_SCREEN_HEIGHT)), static_cast<short>(Attr(ATTR_SCREEN_WIDTH))};
    RCT client{}, outer{};
    xvt_vobj_get_frame_rect(win, &client);
    xvt_vobj_get_outer_rect(win, &outer);
    // The border's widths: the title bar above, the frame on the other sides.
    const float left = client.left - outer.left, top = client.top - outer.top;
    const float right = outer.right - client.right, bottom = outer.bottom - client.bottom;
    CRect f(client);
    // The window moves only right or down, until its border is inside the room; a window reaching
    // too far right or down is then cut instead of moved. With a room 800 wide and a border of 4,
    // a right edge at 820 becomes 796.
    f.Translate(std::max(0.0f, room.left + left - f.left), std::max(0.0f, room.top + top - f.top));
    f.right = std::min(f.right, room.right - right);
    f.bottom = std::min(f.bottom, room.bottom - bottom);
    // A window that already fits is left alone, and so is one that would keep no width or height.
    if (f != CRect(client) && f.Width() > 0 && f.Height() > 0) Size(f);
}

long PrintPreview::GetPageCount() const {
    return area_ ? static_cast<long>(area_->GetPageSelection().size()) : 0;
}

bool PrintPreview::GetPrinterInfo(long& pageWidth, float& hres, long& pageHeight, float& vres) {
    CApplication* app = CApplication::GetApplication();
    PRINT_RCD rcd = app ? app->GetPrintRecord() : nullptr;
    long ph = 0, pw = 0, vr = 0, hr = 0;
    // The escape fills in height before width and vertical before horizontal resolution, the
    // reverse of this method's parameters. All four must be positive since BuildPreview divides by
    // values made from them. The caller's variables are written only on success.
    if (!rcd || !xvt_print_is_valid(rcd) || !xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vr, &hr) ||
        ph <= 0 || pw <= 0 || vr <= 0 || hr <= 0) {
        xvt_dm_post_error("Invalid printer information.");
        return false;
    }
    pageWidth = pw;
    pageHeight = ph;
    hres = static_cast<float>(hr);
    vres = static_cast<float>(vr);
    return true;
}

// Fills one side of the room first and turns to the other if the result sticks out. In a room of
// 600 x 400 an aspect of 1.25 would need a height of 480, so the paper becomes 500 x 400; an
// aspect of 0.8 gives 320 x 400 at once.
void PrintPreview::FitPaper(float roomWidth, float roomHeight, float aspect, float& width, float& height) {
    if (aspect > 1) {
        height = roomWidth / aspect;
        if (height > roomHeight) {
            width = roomHeight * aspect;
            height = roomHeight;
        } else {
            width = roomWidth;
        }
    } else {
        width = roomHeight * aspect;
        if (width > roomWidth) {
            height = roomWidth / aspect;
            width = roomWidth;
        } else {
            height = roomHeight;
        }
    }
}

bool PrintPreview::BuildPreview() {
    // On a rebuild the views must leave the old page view before its paper is deleted. Both
    // pointers are cleared together, as the page view lies on the paper.
    if (paper_) {
        MoveViews(page_, area_);
        delete paper_;
        paper_ = nullptr;
        page_ = nullptr;
    }
    long pw = 0, ph = 0;
    float hres = 0, vres = 0;
    if (!GetPrinterInfo(pw, hres, ph, vres)) return false;
    const float t = static_cast<float>(Attr(ATTR_TITLE_HEIGHT));
    const CRect frame = GetLocalFrame();
    float w = 0, h = 0;
    // The 60 pixels are the two margins of 30 used below, and t leaves room for the title bar. A
    // frame of 1000 x 800 with t = 20 gives a room of 940 x 720, and an aspect of 0.75 a paper of
    // 540 x 720.
    FitPaper(frame.Width() - 60, frame.Height() - 60 - t, static_cast<float>(pw) / static_cast<float>(ph), w, h);
    // sx and sy turn printer pixels into screen pixels. At 96 to 600 dots per inch sx is 0.16, so
    // a page 4800 wide takes 768 on the screen; fitted to 384 it gives kx = 0.5.
    const float sx = static_cast<float>(Attr(ATTR_SCREEN_HRES)) / hres;
    const float sy = static_cast<float>(Attr(ATTR_SCREEN_VRES)) / vres;
    kx_ = w / (pw * sx);
    ky_ = h / (ph * sy);
    // The page's units: everything on it is reduced by (kx, ky).
    units_ = CUnits(kx_, ky_, 1, 1);
    // Both calls run while the views still lie in the area; MoveViews takes them away further
    // down. Note that the height goes before the width here.
    area_->CheckPageSetup(static_cast<float>(ph), static_cast<float>(pw), sx, sy);
    area_->ScanForPrintPages(sx, sy, CRect(0, 0, static_cast<float>(pw), static_cast<float>(ph)));

    // The paper has the fitted size with a margin of 15 screen pixels
    // around it; the page view on it, 7.5 pixels in, shows the page
    // reduced by (kx, ky). The window holds the paper with a margin of 30
    // pixels on each side, the controls in the lower one, and stands 30
    // pixels right and a title bar down in its parent.
    const float mx = 30, my = 30;
    CRect window(0, 0, w + 2 * mx, h + 2 * my);
    window.Translate(mx, t);
    Size(window);
    KeepInParent();
    // The controls are placed from the bottom of the local frame, so the window must have its
    // final size first. The factors are 1 because only the page is reduced, not the controls.
    BuildControls(1, 1);
    CRect paper(0, 0, w + mx / 2, h + my / 2);
    paper.Translate(mx / 2, my / 2);
    paper_ = new CRectangle(this, paper);
    CEnvironment paperEnv;
    paperEnv.SetBrushColor(COLOR_WHITE);
    paperEnv.SetPenColor(COLOR_BLACK);
    paper_->SetEnvironment(paperEnv, FALSE);
    CRect inner = paper_->GetLocalFrame();
    // Taking 7.5 pixels off each side leaves just the fitted size: w + 15 - 2 x 7.5 = w.
    inner.Inflate(-mx / 4, -my / 4);
    page_ = new xPreviewPageView(paper_, inner, area_);
    // The page view gets the address of a member of this window; Close sets it to null again.
    page_->SetPageUnits(&units_);
    page_->SetAdjustedDrawing(area_->GetAdjustedDrawing());
    page_->SetTitle(area_->GetTitle());
    MoveViews(area_, page_);
    // On a rebuild current_ may lie beyond the new page count; SetPage clamps it before ShowPage
    // uses it.
    SetPage(current_);
    // The first page shows as the others do, placed and cut as on paper.
    ShowPage(current_);
    UpdateButtons();
    return true;
}

void PrintPreview::BuildControls(float kx, float ky) {
    // Deleting the old controls lets this run again on a rebuild; on the first build the pointers
    // are null and delete does nothing. The new ones form a chain, each placed from the frame of
    // the one before, so their order matters.
    delete previous_;
    delete next_;
    delete quit_;
    delete pageText_;
    delete print_;
    const CRect frame = GetLocalFrame();
    const float a = static_cast<float>(Attr(ATTR_CTL_BUTTON_HEIGHT));
    previous_ = new xButton(this, CPoint(frame.left + 10 / kx, frame.bottom - (a + 5) / ky), "  <<  ");
    previous_->SetCommand(kPrevious);
    next_ = new xButton(this, CPoint(previous_->GetFrame().right + 1, previous_->GetFrame().top), "  >>  ");
    next_->SetCommand(kNext);
    quit_ = new xButton(this, CPoint(next_->GetFrame().right + 15 / kx, next_->GetFrame().top), "Quit");
    quit_->SetCommand(kQuit);
    const CRect q = quit_->GetFrame();
    pageText_ = new CText(this, CRect(q.right + 5 / kx, q.top, frame.Width() - 75 / kx, q.bottom), PageText(current_));
    pageText_->SetPlacement(2);
    pageText_->SetEnvironment(ControlEnvironment(), FALSE);
    const CRect pt = pageText_->GetFrame();
    print_ = new NCheckBox(this, CRect(pt.right + 10 / kx, pt.top, frame.Width() - 5 / kx, pt.bottom), "(print)");
    print_->SetEnvironment(ControlEnvironment(), FALSE);
    // Ticking and unticking send the same command; DoCommand reads the box to learn which it was.
    print_->SetSelectCommand(kPrintFlag);
    print_->SetDeselectCommand(kPrintFlag);
}

// Clamps the index and brings the text, the footer and the box in line with it, but leaves the
// views where they are: that is ShowPage's part. With 3 pages, 5 becomes 2 and -1 becomes 0; with
// none the index is 0 and the box is clear.
void PrintPreview::SetPage(long i) {
    const long count = GetPageCount();
    current_ = static_cast<std::int32_t>(std::clamp(i, 0L, std::max(0L, count - 1)));
    if (pageText_) pageText_->SetText(PageText(current_));
    if (page_) page_->SetFooterPage(current_ + 1, count);
    if (print_) {
        const bool on = current_ < count && area_->GetPageSelection()[current_]->IsSelected();
        print_->Select(on ? TRUE : FALSE);
        print_->Invalidate();
    }
}

void PrintPreview::UpdateButtons() {
    const long count = GetPageCount();
    if (next_) next_->SetEnabled(current_ < count - 1 ? TRUE : FALSE, TRUE);
    if (previous_) previous_->SetEnabled(current_ > 0 ? TRUE : FALSE, TRUE);
}

// The offset counts from where the views stand now, so applying its opposite puts them back.
// ShowPage and Close rely on this.
void PrintPreview::ShiftViews(const CPoint& offset) {
    if (!page_ || (offset.x == 0 && offset.y == 0)) return;
    std::vector<CView*> views = page_->GetSubviews();
    for (CView* v : views) v->SetOrigin(offset);
}

void PrintPreview::ShowPage(long i) {
    if (i < 0 || i >= GetPageCount()) return;
    // The previous page's offset is undone first, so the new one can be reckoned from the views'
    // own places.
    ShiftViews(shift_);
    shift_ = CPoint();
    const CRect v = area_->GetVirtualFrame();
    const CRect r = *area_->GetPageSelection()[i];
    // The same top reserve as on paper: by the page's index.
    const CPoint s(v.left - r.left, v.top - r.top + xPrintWin::TopReserve(i));
    // For a page starting 700 down the virtual frame with a top reserve of 20, s.y is -680 and
    // shift_.y keeps 680 for the way back.
    ShiftViews(s);
    shift_ = CPoint(-s.x, -s.y);
    if (page_) page_->SetDrawArea(xPrintWin::PageDrawArea(r, i));
    Invalidate();
}

// The mark is set in the area's page selection, from which SetPage reads it when the page comes up
// again.
void PrintPreview::SetPagePrint(BOOLEAN on) {
    if (current_ < GetPageCount()) area_->GetPageSelection()[current_]->SetSelected(on ? 1 : 0);
}

void PrintPreview::MoveViews(CSubview* from, CSubview* to) {
    if (!from || !to) return;
    // Walks a copy of the list, since RemoveSubview changes the one in the subview.
    std::vector<CView*> views = from->GetSubviews();
    for (CView* v : views) {
        from->RemoveSubview(v);
        to->AddSubview(v);
    }
}

BOOLEAN PrintPreview::DoCommand(long command, void* data) {
    switch (command) {
    case kNext:
    case kPrevious:
        // SetPage clamps, so stepping past either end stays on the last or first page. It must
        // come before the other two, which work from current_.
        SetPage(current_ + (command == kNext ? 1 : -1));
        UpdateButtons();
        ShowPage(current_);
        return TRUE;
    case kQuit: Close(); return TRUE;
    case kPrintFlag: SetPagePrint(print_ ? print_->IsSelected() : FALSE); return TRUE;
    default: return xDataWin::DoCommand(command, data);
    }
}

void PrintPreview::DoDraw(const CRect& clip) {
    // The page view draws the page's footer with the page.
    xDataWin::DoDraw(clip);
}

BOOLEAN PrintPreview::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == 32008) {
        // The request is left with the area before the preview closes, so the window that opened
        // the preview can find it afterwards and print.
        if (area_) area_->RequestPrintAfterPreview();
        Close();
        return TRUE;
    }
    return xDataWin::DoMenuCommand(tag, shift, control);
}

BOOLEAN PrintPreview::Close() {
    // The views are handed back once, however often Close is called. Their offset is undone while
    // they still lie in page_, since ShiftViews works on that view, and the area hears of the
    // closing only when it has its views and units again.
    if (!closing_) {
        closing_ = true;
        ShiftViews(shift_);
        shift_ = CPoint();
        if (page_) page_->SetPageUnits(nullptr);
        if (area_) {
            MoveViews(page_, area_);
            // Fresh units of scale 1: the area draws on its window as before.
            area_->AdoptUnits(std::make_unique<CUnits>());
            area_->PreviewClosed();
        }
    }
    return xDataWin::Close();
}
