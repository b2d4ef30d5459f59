// Fonts, environments, drawing contexts, units and images.
#include "powerpp/draw.h"
#include "powerpp/view.h"
#include "powerpp/window.h"

#include <algorithm>
#include <cmath>

namespace pp {
// The clip of the drawing pass that runs (window co-ordinates).
CRect& CurrentDrawClip() {
    // The first call sets it to the largest rectangle, so drawing outside a pass is cut only by
    // the view's own clipped frame. Callers get a reference and change the shared value in place,
    // so whoever narrows it must put the old value back, as FreshDrawClip does.
    static CRect clip = MaxRect();
    return clip;
}
} // namespace pp

// ---------------------------------------------------------------------------
CFont::CFont() {
    // Only the three values are kept, never a toolkit handle; the methods below build a font from
    // them when they need one and destroy it again.
    XVT_FNTID f = xvt_font_get_std();
    family_ = xvt_font_get_family(f);
    style_ = xvt_font_get_style(f);
    size_ = xvt_font_get_size(f);
}

void CFont::Map(WINDOW win) const {
    // Most views draw in the font the window has already: nothing to make.
    if (XVT_FNTID now = xvt_dwin_get_font(win); now && xvt_font_get_size(now) == size_ &&
                                               xvt_font_get_style(now) == style_ &&
                                               xvt_font_get_family(now) == family_.data())
        return;
    XVT_FNTID f = xvt_font_create_desc(family_.data(), style_, size_);
    xvt_dwin_set_font(win, f);
    xvt_font_destroy(f);
}

int CFont::GetTextWidth(const RWCString& text) const {
    // Measured on a temporary font of the same description, so no window is needed; the length -1
    // stands for the whole null-terminated text.
    XVT_FNTID f = xvt_font_create_desc(family_.data(), style_, size_);
    int w = xvt_font_get_text_width(f, text.data(), -1);
    xvt_font_destroy(f);
    return w;
}

void CFont::GetMetrics(int* leading, int* ascent, int* descent) const {
    XVT_FNTID f = xvt_font_create_desc(family_.data(), style_, size_);
    xvt_font_get_metrics(f, leading, ascent, descent);
    xvt_font_destroy(f);
}

int CFont::GetLineHeight() const {
    int l = 0, a = 0, d = 0;
    GetMetrics(&l, &a, &d);
    return l + a + d;
}

// ---------------------------------------------------------------------------
void CEnvironment::SetDrawingEnv(WINDOW win) const {
    if (!win) return;
    DRAW_CTOOLS t;
    // The window's present tools are read first, so whatever is not set below, including the
    // background when back_ is unset, stays as the window has it.
    xvt_dwin_get_draw_ctools(win, &t);
    t.pen.color = penColor_;
    t.pen.width = penWidth_;
    t.pen.pat = penPat_;
    t.pen.style = penStyle_;
    t.brush.color = brushColor_;
    t.brush.pat = brushPat_;
    t.mode = mode_;
    // COLOR_UNSET is a marker and must not reach the toolkit as a colour, so an unset foreground
    // becomes black.
    t.fore_color = fore_ == COLOR_UNSET ? COLOR_BLACK : fore_;
    if (back_ != COLOR_UNSET) t.back_color = back_;
    t.opaque_text = opaque_;
    xvt_dwin_set_draw_ctools(win, &t);
    font_.Map(win);
}

// ---------------------------------------------------------------------------
CDrawingContext::CDrawingContext(const CView* view) {
    // For a missing or hidden view win_ stays null. IsValid then reports false, and the drawing
    // and setting methods return without touching a window.
    if (!view || !view->IsShown()) return;
    win_ = view->GetXVTWindow();
    if (!win_) return;
    origin_ = view->GetGlobalOrigin();
    units_ = view->GetUnits();
    // Saved before anything changes the clip. A null result means that the window had none, and
    // the destructor then passes null instead of oldClip_.
    hadClip_ = xvt_dwin_get_clip(win_, &oldClip_) != nullptr;
    if (const CEnvironment* env = view->GetEnvironment()) {
        env->SetDrawingEnv(win_);
        // SetDrawingEnv has set the pen width in logical units, so a wide pen is converted here:
        // under a mapping of 2 a width of 3 becomes 6, while a width of 1 is left alone.
        if (units_ && env->GetPenWidth() > 1) {
            DRAW_CTOOLS t;
            xvt_dwin_get_draw_ctools(win_, &t);
            t.pen.width = units_->PenWidth(t.pen.width);
            xvt_dwin_set_draw_ctools(win_, &t);
        }
    }
    // Both rectangles are in logical window co-ordinates, so they are intersected before the units
    // are applied.
    CRect c = view->GetClippedFrame().Intersect(pp::CurrentDrawClip());
    clipEmpty_ = c.IsEmpty();
    clip_ = ToDevice(units_, c);
    xvt_dwin_set_clip(win_, &clip_);
}

CDrawingContext::~CDrawingContext() {
    if (!win_) return;
    xvt_dwin_set_clip(win_, hadClip_ ? &oldClip_ : nullptr);
}

void CDrawingContext::SetClip(const CRect& localClip) {
    if (!win_) return;
    CRect g = localClip;
    g.Translate(origin_);
    // The new clip is cut against clip_, which keeps the value from the constructor. Repeated
    // calls therefore replace each other instead of narrowing further, and none reaches beyond the
    // view: with clip_ from 0 to 100, a clip of 10 to 50 followed by one of 40 to 120 gives 40 to
    // 100.
    RCT r = CRect(clip_).Intersect(CRect(ToDevice(units_, g))).ToRCT();
    clipEmpty_ = CRect(r).IsEmpty();
    xvt_dwin_set_clip(win_, &r);
}

PNT CDrawingContext::P(const CPoint& p) const {
    // The origin is added before scaling, because it is logical too: x = 10 in a view at 5 under a
    // mapping of 2 gives 30. Flooring sends negative values the same way as positive ones, so -0.5
    // becomes -1 and not 0.
    const CPoint g(p.x + origin_.x, p.y + origin_.y);
    if (units_) return CPoint(std::floor(units_->HLogicalToPhysical(g.x)), std::floor(units_->VLogicalToPhysical(g.y))).ToPNT();
    return CPoint(std::floor(g.x), std::floor(g.y)).ToPNT();
}

RCT CDrawingContext::R(const CRect& r) const {
    CRect g = r;
    g.Translate(origin_);
    return ToDevice(units_, g);
}

void CDrawingContext::SetPen(COLOR c, short width, int pattern, int style) {
    if (!win_) return;
    CPEN p;
    p.color = c;
    p.width = units_ ? units_->PenWidth(width) : width;
    p.pat = pattern;
    p.style = style;
    xvt_dwin_set_cpen(win_, &p);
}

void CDrawingContext::SetBrush(COLOR c, int pattern) {
    if (!win_) return;
    CBRUSH b;
    b.color = c;
    b.pat = pattern;
    xvt_dwin_set_cbrush(win_, &b);
}

void CDrawingContext::SetForeColor(COLOR c) {
    if (win_) xvt_dwin_set_fore_color(win_, c);
}

void CDrawingContext::SetBackColor(COLOR c) {
    if (win_) xvt_dwin_set_back_color(win_, c);
}

void CDrawingContext::SetDrawMode(int mode) {
    if (win_) xvt_dwin_set_draw_mode(win_, mode);
}

void CDrawingContext::SetFont(const CFont& f) {
    if (win_) f.Map(win_);
}

void CDrawingContext::SetTextOpaque(BOOLEAN on) {
    if (win_) xvt_dwin_set_opaque_text(win_, on);
}

void CDrawingContext::DrawLine(const CPoint& a, const CPoint& b) {
    if (!win_ || clipEmpty_) return;
    xvt_dwin_draw_set_pos(win_, P(a));
    xvt_dwin_draw_line(win_, P(b));
}

void CDrawingContext::DrawRect(const CRect& r) {
    if (!win_ || clipEmpty_) return;
    RCT x = R(r);
    xvt_dwin_draw_rect(win_, &x);
}

void CDrawingContext::DrawRoundRect(const CRect& r, int ow, int oh) {
    if (!win_ || clipEmpty_) return;
    RCT x = R(r);
    if (units_) {
        // The corner sizes are lengths, so they are scaled without the origin and cut to whole
        // pixels: 9 under a mapping of 1.5 gives 13.
        ow = static_cast<int>(units_->HLogicalToPhysical(static_cast<float>(ow)));
        oh = static_cast<int>(units_->VLogicalToPhysical(static_cast<float>(oh)));
    }
    xvt_dwin_draw_roundrect(win_, &x, ow, oh);
}

void CDrawingContext::DrawOval(const CRect& r) {
    if (!win_ || clipEmpty_) return;
    RCT x = R(r);
    xvt_dwin_draw_oval(win_, &x);
}

void CDrawingContext::DrawArc(const CRect& r, float startDeg, float endDeg) {
    if (!win_ || clipEmpty_) return;
    RCT x = R(r);
    // The last argument is the extent of the arc, not its end: an arc from 30 to 120 degrees
    // passes 30 and 90.
    xvt_dwin_draw_arc(win_, &x, startDeg, endDeg - startDeg);
}

void CDrawingContext::DrawPolyline(const CPoint* pts, int n) {
    // The test of n also guards the vector below, whose size would become huge if a negative count
    // were converted.
    if (!win_ || clipEmpty_ || !pts || n <= 0) return;
    std::vector<PNT> v(n);
    for (int i = 0; i < n; ++i) v[i] = P(pts[i]);
    xvt_dwin_draw_polyline(win_, v.data(), n);
}

void CDrawingContext::DrawPolygon(const CPoint* pts, int n) {
    if (!win_ || clipEmpty_ || !pts || n <= 0) return;
    std::vector<PNT> v(n);
    for (int i = 0; i < n; ++i) v[i] = P(pts[i]);
    xvt_dwin_draw_polygon(win_, v.data(), n);
}

// Whether a text drawn from this baseline point shows in the clip at all: a
// text wholly outside it is not drawn, so that it is not in a printed
// page's text layer either (a page of a wide section holds only what shows
// on it).
bool CDrawingContext::TextMeetsClip(const PNT& baseline, const char* text) const {
    int ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(win_, nullptr, &ascent, &descent);
    const int width = xvt_dwin_get_text_width(win_, text, -1);
    // The text's box runs from baseline.h over its width, and from the ascent above the baseline
    // to the descent below it. The comparisons are strict, so a box that only touches the clip
    // does not count: a baseline at 100 with a descent of 3 misses a clip whose top is 103.
    return baseline.h < clip_.right && baseline.h + width > clip_.left && baseline.v - ascent < clip_.bottom &&
           baseline.v + descent > clip_.top;
}

void CDrawingContext::DrawText(const CPoint& p, const RWCString& text) {
    if (!win_ || clipEmpty_) return;
    int a = 0;
    xvt_dwin_get_font_metrics(win_, nullptr, &a, nullptr);
    PNT q = P(p);
    // The toolkit places text by its baseline, so the ascent of the window's current font moves
    // the point down from the top edge. It is already in device pixels and is added after P,
    // unscaled: a top at 20 with an ascent of 11 gives 31.
    q.v = static_cast<short>(q.v + a);
    if (!TextMeetsClip(q, text.data())) return;
    xvt_dwin_draw_text(win_, q.h, q.v, text.data(), -1);
}

void CDrawingContext::DrawTextBaseline(const CPoint& p, const RWCString& text) {
    if (!win_ || clipEmpty_) return;
    PNT q = P(p);
    if (!TextMeetsClip(q, text.data())) return;
    xvt_dwin_draw_text(win_, q.h, q.v, text.data(), -1);
}

void CDrawingContext::DrawInsetFrame(const CRect& r, int width, COLOR dark, COLOR light) {
    if (!win_ || clipEmpty_) return;
    RCT x = R(r);
    CPEN pen;
    // Each turn draws a ring one pixel further in. The right and bottom sides lie outside the
    // rectangle, hence the -1: for sides 0 and 10 the first ring runs from 0 to 9. PNT takes the
    // vertical value first, so {b, l} is the bottom-left corner. The light lines start and stop
    // one pixel short to leave the dark corners as they are.
    for (int i = 0; i < width; ++i) {
        short l = static_cast<short>(x.left + i), t = static_cast<short>(x.top + i);
        short rr = static_cast<short>(x.right - 1 - i), b = static_cast<short>(x.bottom - 1 - i);
        pen.color = dark;
        xvt_dwin_set_cpen(win_, &pen);
        xvt_dwin_draw_set_pos(win_, PNT{b, l});
        xvt_dwin_draw_line(win_, PNT{t, l});
        xvt_dwin_draw_line(win_, PNT{t, rr});
        pen.color = light;
        xvt_dwin_set_cpen(win_, &pen);
        xvt_dwin_draw_set_pos(win_, PNT{static_cast<short>(t + 1), rr});
        xvt_dwin_draw_line(win_, PNT{b, rr});
        xvt_dwin_draw_line(win_, PNT{b, static_cast<short>(l + 1)});
    }
}

void CDrawingContext::DrawOutsetFrame(const CRect& r, int width, COLOR color) {
    if (!win_) return;
    // The frame lies outside the view: draw it clipped to the enclosure.
    RCT outer = R(CRect(r).Inflate(static_cast<float>(width)));
    bool had = false;
    RCT old;
    had = xvt_dwin_get_clip(win_, &old) != nullptr;
    // The view's clip would cut off a frame that lies outside the view, so it is lifted for the
    // drawing and put back at the end.
    xvt_dwin_set_clip(win_, nullptr);
    CPEN pen;
    pen.color = color;
    pen.width = 1;
    CBRUSH hollow;
    hollow.pat = PAT_HOLLOW;
    DRAW_CTOOLS saved;
    // Saved before the pen and the hollow brush are set, so that the caller's tools can be
    // restored. The hollow brush keeps the rectangles from painting over the view inside the
    // frame.
    xvt_dwin_get_draw_ctools(win_, &saved);
    xvt_dwin_set_cpen(win_, &pen);
    xvt_dwin_set_cbrush(win_, &hollow);
    // The rings run from the outside in: for sides at 10 and 20 and a width of 2, the first lies
    // at 8 and 22, the second at 9 and 21.
    for (int i = 0; i < width; ++i) {
        RCT ri = outer;
        ri.left = static_cast<short>(ri.left + i);
        ri.top = static_cast<short>(ri.top + i);
        ri.right = static_cast<short>(ri.right - i);
        ri.bottom = static_cast<short>(ri.bottom - i);
        xvt_dwin_draw_rect(win_, &ri);
    }
    xvt_dwin_set_draw_ctools(win_, &saved);
    xvt_dwin_set_clip(win_, had ? &old : nullptr);
}

void CDrawingContext::ScrollRect(const CRect& r, float dx, float dy) {
    if (!win_) return;
    RCT x = R(r);
    if (units_) {
        // Distances are scaled without the origin; the call below cuts them towards zero, so 2.5
        // scrolls by 2.
        dx = units_->HLogicalToPhysical(dx);
        dy = units_->VLogicalToPhysical(dy);
    }
    xvt_dwin_scroll_rect(win_, &x, static_cast<int>(dx), static_cast<int>(dy));
}

void CDrawingContext::DrawImage(XVT_IMAGE img, const CRect& dst) {
    if (!win_ || clipEmpty_ || !img) return;
    RCT d = R(dst);
    xvt_dwin_draw_image(win_, img, &d, nullptr);
}

// ---------------------------------------------------------------------------
namespace {
// A borrowed pointer: the slot does not own the units, and their destructor clears it.
CUnits* gGlobalUnits = nullptr;
} // namespace

CUnits* GetGlobalUnits() { return gGlobalUnits; }
void SetGlobalUnits(CUnits* units) { gGlobalUnits = units; }

CUnits::~CUnits() {
    // Only the applied object clears the slot; the end of a copy or of other units leaves it
    // alone.
    if (gGlobalUnits == this) gGlobalUnits = nullptr;
}

void CUnits::Apply() { gGlobalUnits = this; }

// The screen mapping is used whatever the output switch says. Size 12 at 0.5 gives 6; size 10 at
// 0.25 gives 2.5, cut to 2 and raised to 3.
long CUnits::FontSize(long size) const { return std::max(3L, static_cast<long>(size * hScreen_)); }
long CUnits::VFontSize(long size) const { return std::max(3L, static_cast<long>(size * vScreen_)); }

short CUnits::PenWidth(long width) const {
    if (width <= 1) return static_cast<short>(width);
    // The horizontal mapping serves for lines in both directions. The result is rounded and kept
    // at 1 or more: 2 at 1.3 gives 3, and 3 at 0.1 gives 1 instead of vanishing.
    return static_cast<short>(std::max(1L, std::lround(HLogicalToPhysical(static_cast<float>(width)))));
}

PNT ToDevice(const CUnits* units, const CPoint& p) {
    if (units) return units->LogicalToPhysical(p).ToPNT();
    return CPoint(std::trunc(p.x), std::trunc(p.y)).ToPNT();
}

RCT ToDevice(const CUnits* units, const CRect& r) {
    if (units) return units->LogicalToPhysical(r).ToRCT();
    return r.ToRCT();
}

// ---------------------------------------------------------------------------
CImage::CImage(short width, short height, XVT_IMAGE_FORMAT format) : img_(xvt_image_create(format, width, height, 0)) {}

CImage::CImage(const char* bmpPath) { Read(bmpPath); }

CImage::CImage(const CImage& o) {
    // Each CImage owns its handle and destroys it, so a copy needs an image of its own, made by
    // scaling to the same size. An empty source leaves this one empty.
    if (o.img_) {
        short w, h;
        xvt_image_get_dimensions(o.img_, &w, &h);
        img_ = xvt_image_scaled(o.img_, w, h);
    }
}

CImage& CImage::operator=(const CImage& o) {
    // Without this test, assigning an image to itself would destroy the handle it is about to copy
    // from.
    if (this == &o) return *this;
    xvt_image_destroy(img_);
    img_ = nullptr;
    if (o.img_) {
        short w, h;
        xvt_image_get_dimensions(o.img_, &w, &h);
        img_ = xvt_image_scaled(o.img_, w, h);
    }
    return *this;
}

CImage::~CImage() { xvt_image_destroy(img_); }

BOOLEAN CImage::Read(const char* bmpPath) {
    // The old image goes before the new one is read, so a failed read leaves the object empty and
    // not with its former picture.
    xvt_image_destroy(img_);
    img_ = xvt_image_read_bmp(bmpPath);
    return img_ ? TRUE : FALSE;
}

void CImage::GetDimensions(short& width, short& height) const { xvt_image_get_dimensions(img_, &width, &height); }

short CImage::GetWidth() const {
    short w = 0, h = 0;
    GetDimensions(w, h);
    return w;
}

short CImage::GetHeight() const {
    short w = 0, h = 0;
    GetDimensions(w, h);
    return h;
}

CImage CImage::Scaled(short width, short height) const {
    CImage r;
    r.img_ = xvt_image_scaled(img_, width, height);
    return r;
}
