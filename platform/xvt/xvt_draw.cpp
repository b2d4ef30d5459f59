// Drawing on toolkit windows and fonts. Everything is drawn into the
// window's surface at once; the window shows the surface.
#include "xvt/xvt_qt.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <cstring>

using namespace xvt::qt;

namespace {

// Switches text measuring to plain arithmetic on the point size, so results don't depend on the
// installed fonts and need no Qt application. Drawing still uses the real fonts.
bool gFixedMetrics = false;

// A negative len means the text runs to its terminator. Any other len is taken as it stands, so
// the caller must have that many bytes; null text counts as empty whatever len says.
int TextLen(const char* text, int len) {
    if (!text) return 0;
    return len < 0 ? static_cast<int>(std::strlen(text)) : len;
}

QPen PenOf(const CPEN& p) {
    // Callers test for this style to leave the outline out altogether.
    if (p.pat == PAT_HOLLOW || p.pat == PAT_NONE) return Qt::NoPen;
    QPen pen(ToQColor(p.color));
    // Width 0 and below become 1, so a visible pen has a real width that the rectangle code can
    // compute with.
    pen.setWidth(std::max<int>(1, p.width));
    // The rubber pattern is dotted whatever the pen's style says.
    if (p.style == P_DOT || p.pat == PAT_RUBBER) pen.setStyle(Qt::DotLine);
    else if (p.style == P_DASH) pen.setStyle(Qt::DashLine);
    // Square caps carry a line over its end points, and mitred joins keep corners sharp.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A one-pixel pen draws the same pixels as a cosmetic one, which takes
    // the painter's fast path for long polylines.
    if (pen.width() <= 1) pen.setCosmetic(true);
    return pen;
}

// Patterns without a case here, hollow among them, give no fill.
QBrush BrushOf(const CBRUSH& b) {
    QColor c = ToQColor(b.color);
    switch (b.pat) {
    case PAT_SOLID: return QBrush(c);
    case PAT_HORZ: return QBrush(c, Qt::HorPattern);
    case PAT_VERT: return QBrush(c, Qt::VerPattern);
    case PAT_FDIAG: return QBrush(c, Qt::FDiagPattern);
    case PAT_BDIAG: return QBrush(c, Qt::BDiagPattern);
    case PAT_CROSS: return QBrush(c, Qt::CrossPattern);
    case PAT_DIAGCROSS: return QBrush(c, Qt::DiagCrossPattern);
    default: return Qt::NoBrush;
    }
}

// The window's painter with the window's current tools.
QPainter* Painter(XvtWindow* w) {
    if (!w || !w->alive) return nullptr;
    // An attached printer takes precedence over the surface; while it is there, nothing is drawn
    // on screen.
    QPainter* p = w->print_painter.get();
    if (!p) {
        if (w->surface.isNull()) return nullptr;
        // The surface's painter is made at the first primitive and kept for the next ones, which
        // saves opening one for each call.
        if (!w->painter) w->painter = std::make_unique<QPainter>(&w->surface);
        p = w->painter.get();
    }
    // The painter outlives the call and primitives change its pen, brush and font, so the state is
    // set afresh each time. That is also how a changed tool, clip or mode takes effect: the
    // setters only store it in the window.
    p->setRenderHint(QPainter::Antialiasing, false);
    // A print window draws in its device's pixels: the callers map their
    // drawing onto it.
    if (w->print_painter) p->setWorldTransform(QTransform());
    else p->setWorldTransform(QTransform::fromScale(w->draw_sx, w->draw_sy));
    switch (w->tools.mode) {
    // The toolkit's exclusive-or draws the pen's colour over white and
    // inverts what a black pen covers; drawing twice restores the pixels.
    case M_XOR: p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination); break;
    case M_NOT_COPY: p->setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: p->setCompositionMode(QPainter::CompositionMode_SourceOver); break;
    }
    // Must come after the transform, since Qt reads a clip rectangle in the coordinates in force
    // when it is set. The right and bottom edges are exclusive: left 10 and right 30 give a width
    // of 20.
    if (w->clipped) p->setClipRect(QRect(w->clip.left, w->clip.top, w->clip.right - w->clip.left,
                                         w->clip.bottom - w->clip.top));
    else p->setClipping(false);
    QPen pen = PenOf(w->tools.pen);
    // A reduced drawing keeps its lines at least a pixel wide.
    if (!w->print_painter && (w->draw_sx < 1 || w->draw_sy < 1)) pen.setCosmetic(true);
    p->setPen(pen);
    p->setBrush(BrushOf(w->tools.brush));
    return p;
}

// The canvas shows the surface again on its next paint: asked once per
// paint, not once per primitive.
void Shown(XvtWindow* w) {
    if (!w->canvas || w->repaint_asked) return;
    w->repaint_asked = true;
    w->canvas->update();
}

// Stores a snapshot of the tools and clip, and answers the stored entry so that the caller can add
// its geometry; null when nothing is recording. Use the pointer at once, as a later entry may move
// it. Primitives record before they ask for a painter, so a window that can't be drawn on still
// leaves its record.
xvt::test::DrawOp* Record(XvtWindow* w, xvt::test::DrawOp::Kind k) {
    if (!w || !w->recorder) return nullptr;
    xvt::test::DrawOp op;
    op.kind = k;
    op.pen = w->tools.pen;
    op.brush = w->tools.brush;
    op.mode = w->tools.mode;
    op.fore = w->tools.fore_color;
    op.clipped = w->clipped;
    op.clip = w->clip;
    w->recorder->push_back(op);
    return &w->recorder->back();
}

// Right and bottom are exclusive: left 10 and right 20 cover pixels 10 to 19, a width of 10.
QRect Inner(const RCT* r) { return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top); }

// One shared font for the whole program. It is handed out by pointer, so a setter applied to it
// changes what null fonts measure as and what new fonts start from.
XvtFont& StdFont() {
    static XvtFont f;
    return f;
}

// Fonts and their metrics by description: drawing and measuring text in a
// few fonts many times builds each Qt font once.
struct FontEntry {
    QFont font;
    QFontMetrics metrics;
};
// Entries are never removed and sit behind pointers, so the reference stays good while later fonts
// are added. The key must hold every field that ToQFont reads; a new font attribute missing from
// it would return the wrong font.
const FontEntry& Cached(const XvtFont& f) {
    static std::map<std::tuple<std::string, unsigned, long>, std::unique_ptr<FontEntry>> cache;
    auto key = std::make_tuple(f.family, f.style, f.size);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QFont q = ToQFont(f);
        it = cache.emplace(key, std::make_unique<FontEntry>(FontEntry{q, QFontMetrics(q)})).first;
    }
    return *it->second;
}

} // namespace

namespace xvt::qt {

QFont ToQFont(const XvtFont& f) {
    std::string fam = f.family;
    // The lower-case copy is only for comparing names; an unknown family goes to Qt as the caller
    // spelt it. The unsigned char parameter keeps bytes above 127 from reaching tolower as
    // negative values.
    std::transform(fam.begin(), fam.end(), fam.begin(), [](unsigned char c) { return std::tolower(c); });
    // The program's fonts, one setting: the toolkit's families are drawn
    // with the faces whose metrics the windows' layouts were made for
    // (those of Arial, Courier New and Times New Roman; scripts/setup.sh
    // installs them), sized in points at the display's resolution.
    QFont q;
    if (fam == "courier" || fam == "fixed") {
        q.setFamily("Liberation Mono");
        q.setStyleHint(QFont::TypeWriter);
    } else if (fam == "times") {
        q.setFamily("Liberation Serif");
        q.setStyleHint(QFont::Serif);
    } else if (fam == "system" || fam == "helvetica" || fam.empty()) {
        q.setFamily("Liberation Sans");
        q.setStyleHint(QFont::SansSerif);
    } else {
        q.setFamily(QString::fromStdString(f.family));
    }
    // Qt accepts only point sizes above zero, so smaller ones are raised to 1.
    q.setPointSize(static_cast<int>(std::max<long>(1, f.size)));
    q.setBold(f.style & XVT_FS_BOLD);
    q.setItalic(f.style & XVT_FS_ITALIC);
    q.setUnderline(f.style & XVT_FS_UNDERLINE);
    q.setStrikeOut(f.style & XVT_FS_STRIKEOUT);
    return q;
}

} // namespace xvt::qt

namespace xvt::qt {

// Takes ownership of the painter in both cases: the window keeps it until it is detached or
// replaced, and for an unknown window it is deleted here.
void AttachPrinter(WINDOW win, QPainter* painter, const QSize&) {
    if (XvtWindow* w = Get(win)) w->print_painter.reset(painter);
    else delete painter;
}

void DetachPrinter(WINDOW win) {
    XvtWindow* w = Get(win);
    if (w && w->print_painter) {
        // Ends the output while the painter still exists; once it is released, drawing goes to the
        // surface again.
        w->print_painter->end();
        w->print_painter.reset();
    }
}

} // namespace xvt::qt

namespace xvt::test {
void SetFixedFontMetrics(bool on) { gFixedMetrics = on; }
bool FixedFontMetrics() { return gFixedMetrics; }
} // namespace xvt::test

// ---------------------------------------------------------------------------
// Fonts.
XVT_FNTID xvt_font_create() { return new XvtFont(StdFont()); }

XVT_FNTID xvt_font_create_desc(const char* family, unsigned style, long size) {
    auto* f = new XvtFont;
    // A null family becomes "system", which ToQFont draws with the sans-serif face.
    f->family = family ? family : "system";
    f->style = style;
    f->size = size;
    return f;
}

void xvt_font_destroy(XVT_FNTID f) {
    // The standard font is a static object and must not be deleted; passing it, or null, does
    // nothing.
    if (f != &StdFont()) delete f;
}

void xvt_font_copy(XVT_FNTID dst, XVT_FNTID src) {
    if (dst && src) *dst = *src;
}

void xvt_font_set_family(XVT_FNTID f, const char* family) {
    if (f) f->family = family ? family : "system";
}

std::string xvt_font_get_family(XVT_FNTID f) { return f ? f->family : std::string(); }

void xvt_font_set_size(XVT_FNTID f, long size) {
    if (f) f->size = size;
}

long xvt_font_get_size(XVT_FNTID f) { return f ? f->size : 0; }

void xvt_font_set_style(XVT_FNTID f, unsigned style) {
    if (f) f->style = style;
}

unsigned xvt_font_get_style(XVT_FNTID f) { return f ? f->style : 0; }

void xvt_font_get_metrics(XVT_FNTID f, int* leading, int* ascent, int* descent) {
    // A null font measures as the standard one.
    XvtFont font = f ? *f : StdFont();
    int l = 0, a = 0, d = 0;
    if (gFixedMetrics) {
        // Integer arithmetic throughout: size 10 gives ascent 10 + 2 = 12 and descent 12 / 4 = 3.
        a = static_cast<int>(font.size + font.size / 4);
        d = static_cast<int>((font.size + 2) / 4);
    } else {
        EnsureApp();
        const QFontMetrics& m = Cached(font).metrics;
        a = m.ascent();
        d = m.descent();
        // Some fonts report a negative leading; callers get 0 instead.
        l = std::max(0, m.leading());
    }
    if (leading) *leading = l;
    if (ascent) *ascent = a;
    if (descent) *descent = d;
}

int xvt_font_get_text_width(XVT_FNTID f, const char* text, int len) {
    int n = TextLen(text, len);
    if (n == 0) return 0;
    XvtFont font = f ? *f : StdFont();
    // Every character is equally wide, about three quarters of the size: at size 10 that is 32 / 4
    // = 8, so five characters measure 40.
    if (gFixedMetrics) return n * static_cast<int>((3 * font.size + 2) / 4);
    EnsureApp();
    // Latin-1 has one byte per character, so n counts both.
    return Cached(font).metrics.horizontalAdvance(QString::fromLatin1(text, n));
}

XVT_FNTID xvt_font_get_std() { return &StdFont(); }

// ---------------------------------------------------------------------------
// Tools.
void xvt_dwin_set_draw_ctools(WINDOW win, const DRAW_CTOOLS* t) {
    if (XvtWindow* w = Get(win); w && t) w->tools = *t;
}

// Always answers t itself; for an unknown window it is filled with the default tools.
DRAW_CTOOLS* xvt_dwin_get_draw_ctools(WINDOW win, DRAW_CTOOLS* t) {
    if (!t) return t;
    XvtWindow* w = Get(win);
    *t = w ? w->tools : DRAW_CTOOLS{};
    return t;
}

DRAW_CTOOLS* xvt_app_get_default_ctools(DRAW_CTOOLS* t) {
    if (t) *t = DRAW_CTOOLS{};
    return t;
}

void xvt_dwin_set_cpen(WINDOW win, const CPEN* p) {
    if (XvtWindow* w = Get(win); w && p) w->tools.pen = *p;
}

void xvt_dwin_set_cbrush(WINDOW win, const CBRUSH* b) {
    if (XvtWindow* w = Get(win); w && b) w->tools.brush = *b;
}

// Starts from the default pen and changes one property; an unlisted value gives the default pen
// unchanged.
void xvt_dwin_set_std_cpen(WINDOW win, int which) {
    CPEN p;
    switch (which) {
    case TL_PEN_HOLLOW: p.pat = PAT_HOLLOW; break;
    case TL_PEN_WHITE: p.color = COLOR_WHITE; break;
    case TL_PEN_RUBBER: p.pat = PAT_RUBBER; break;
    default: break;
    }
    xvt_dwin_set_cpen(win, &p);
}

void xvt_dwin_set_draw_mode(WINDOW win, int mode) {
    if (XvtWindow* w = Get(win)) w->tools.mode = mode;
}

void xvt_dwin_set_fore_color(WINDOW win, COLOR c) {
    if (XvtWindow* w = Get(win)) w->tools.fore_color = c;
}

void xvt_dwin_set_back_color(WINDOW win, COLOR c) {
    if (XvtWindow* w = Get(win)) w->tools.back_color = c;
}

void xvt_dwin_set_opaque_text(WINDOW win, BOOLEAN on) {
    if (XvtWindow* w = Get(win)) w->tools.opaque_text = on;
}

void xvt_dwin_set_clip(WINDOW win, const RCT* r) {
    XvtWindow* w = Get(win);
    if (!w) return;
    // A null rectangle lifts the clipping. The old rectangle stays stored but is ignored while the
    // flag is off.
    w->clipped = r != nullptr;
    if (r) w->clip = *r;
}

RCT* xvt_dwin_get_clip(WINDOW win, RCT* r) {
    XvtWindow* w = Get(win);
    // Null tells the caller that no clip is set; r is then left as it was.
    if (!w || !w->clipped || !r) return nullptr;
    *r = w->clip;
    return r;
}

void xvt_dwin_set_font(WINDOW win, XVT_FNTID f) {
    // The window takes a copy: later changes to f don't reach it, and f stays the caller's.
    if (XvtWindow* w = Get(win); w && f) w->font = *f;
}

XVT_FNTID xvt_dwin_get_font(WINDOW win) {
    XvtWindow* w = Get(win);
    // Points at the window's own font, not a copy, so the font setters act on the window through
    // it. It lives as long as the window does and must not be passed to xvt_font_destroy.
    return w ? &w->font : xvt_font_get_std();
}

long xvt_dwin_get_font_size(WINDOW win) { return xvt_font_get_size(xvt_dwin_get_font(win)); }

void xvt_dwin_set_font_size(WINDOW win, long size) {
    // Sizes of zero or less are ignored here, whereas xvt_font_set_size stores them.
    if (XvtWindow* w = Get(win); w && size > 0) w->font.size = size;
}

namespace {
// Texts on a print window are measured in its device's pixels: fonts are in
// points, so a text covers more of a printer's pixels than of the screen's.
int OnDevice(WINDOW win, int v, bool vertical) {
    XvtWindow* w = Get(win);
    // A valid print_size marks a print window; elsewhere the factor is 1 and values pass
    // unchanged. Results are rounded to the nearest pixel: 5 at a factor of 1.5 is 7.5 and becomes
    // 8.
    const double k = w && w->print_size.isValid() ? (vertical ? w->print_sy : w->print_sx) : 1.0;
    return k == 1.0 ? v : static_cast<int>(std::lround(v * k));
}
} // namespace

int xvt_dwin_get_text_width(WINDOW win, const char* text, int len) {
    return OnDevice(win, xvt_font_get_text_width(xvt_dwin_get_font(win), text, len), false);
}

void xvt_dwin_get_font_metrics(WINDOW win, int* leading, int* ascent, int* descent) {
    // Measured into locals first, so each output pointer may be null.
    int l = 0, a = 0, d = 0;
    xvt_font_get_metrics(xvt_dwin_get_font(win), &l, &a, &d);
    if (leading) *leading = OnDevice(win, l, true);
    if (ascent) *ascent = OnDevice(win, a, true);
    if (descent) *descent = OnDevice(win, d, true);
}

// ---------------------------------------------------------------------------
// Primitives.
void xvt_dwin_draw_set_pos(WINDOW win, PNT p) {
    if (XvtWindow* w = Get(win)) w->pos = p;
}

PNT xvt_dwin_get_pos(WINDOW win) {
    XvtWindow* w = Get(win);
    return w ? w->pos : PNT{};
}

void xvt_dwin_draw_line(WINDOW win, PNT to) {
    XvtWindow* w = Get(win);
    if (!w) return;
    // The record needs the start point, so it is taken before the position moves.
    if (auto* op = Record(w, xvt::test::DrawOp::Line)) op->pts = {w->pos, to};
    if (QPainter* p = Painter(w)) {
        p->drawLine(w->pos.h, w->pos.v, to.h, to.v);
        Shown(w);
    }
    // The position moves even when nothing could be drawn, so a chain of lines goes on from the
    // right point.
    w->pos = to;
}

void xvt_dwin_draw_polyline(WINDOW win, const PNT* pts, int n) {
    XvtWindow* w = Get(win);
    if (!w || !pts || n <= 0) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Polyline)) op->pts.assign(pts, pts + n);
    if (QPainter* p = Painter(w)) {
        QPolygon poly(n);
        for (int i = 0; i < n; ++i) poly.setPoint(i, pts[i].h, pts[i].v);
        p->drawPolyline(poly);
        Shown(w);
    }
    // The next xvt_dwin_draw_line goes on from the last point; a polygon leaves the position
    // alone.
    w->pos = pts[n - 1];
}

void xvt_dwin_draw_polygon(WINDOW win, const PNT* pts, int n) {
    XvtWindow* w = Get(win);
    if (!w || !pts || n <= 0) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Polygon)) op->pts.assign(pts, pts + n);
    if (QPainter* p = Painter(w)) {
        QPolygon poly(n);
        for (int i = 0; i < n; ++i) poly.setPoint(i, pts[i].h, pts[i].v);
        // Qt joins the last point to the first and fills with the current brush, so callers
        // needn't repeat the first point.
        p->drawPolygon(poly);
        Shown(w);
    }
}

void xvt_dwin_draw_rect(WINDOW win, const RCT* r) {
    XvtWindow* w = Get(win);
    if (!w || !r) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Rect)) op->rect = *r;
    // An empty or inverted rectangle is recorded but not drawn.
    if (r->right <= r->left || r->bottom <= r->top) return;
    if (QPainter* p = Painter(w)) {
        QRect q = Inner(r);
        QBrush b = p->brush();
        if (b.style() != Qt::NoBrush) p->fillRect(q, b);
        if (p->pen().style() != Qt::NoPen) {
            // The area is filled already. In M_XOR a second fill by drawRect would undo the first.
            p->setBrush(Qt::NoBrush);
            int pw = p->pen().width();
            // Pulls the outline in so that its whole width stays inside the rectangle. For left
            // 10, right 20 and a pen of 3, the lines are centred on 11 and 18 and cover pixels 10
            // to 12 and 17 to 19; a pen of 1 runs along 10 and 19.
            p->drawRect(q.adjusted(pw / 2, pw / 2, -(pw + 1) / 2, -(pw + 1) / 2));
        }
        Shown(w);
    }
}

void xvt_dwin_draw_roundrect(WINDOW win, const RCT* r, int ow, int oh) {
    XvtWindow* w = Get(win);
    if (!w || !r) return;
    if (auto* op = Record(w, xvt::test::DrawOp::RoundRect)) op->rect = *r;
    if (QPainter* p = Painter(w)) {
        // An outline reaches one pixel beyond the width Qt is given, hence the -1. ow and oh are
        // the full width and height of the corner's ellipse, while Qt wants radii: 5 gives 2.5.
        p->drawRoundedRect(Inner(r).adjusted(0, 0, -1, -1), ow / 2.0, oh / 2.0);
        Shown(w);
    }
}

void xvt_dwin_draw_oval(WINDOW win, const RCT* r) {
    XvtWindow* w = Get(win);
    if (!w || !r) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Oval)) op->rect = *r;
    if (QPainter* p = Painter(w)) {
        p->drawEllipse(Inner(r).adjusted(0, 0, -1, -1));
        Shown(w);
    }
}

void xvt_dwin_draw_arc(WINDOW win, const RCT* r, double start, double sweep) {
    XvtWindow* w = Get(win);
    if (!w || !r) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Arc)) op->rect = *r;
    if (QPainter* p = Painter(w)) {
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: a sweep of
        // 90 becomes 1440.
        p->drawArc(Inner(r).adjusted(0, 0, -1, -1), static_cast<int>(start * 16), static_cast<int>(sweep * 16));
        Shown(w);
    }
}

void xvt_dwin_draw_text(WINDOW win, int x, int y, const char* text, int len) {
    XvtWindow* w = Get(win);
    int n = TextLen(text, len);
    if (!w || n == 0) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Text)) {
        // A PNT lists the vertical coordinate first.
        op->pts = {PNT{static_cast<short>(y), static_cast<short>(x)}};
        op->text.assign(text, n);
        op->family = w->font.family;
        op->size = w->font.size;
        op->style = w->font.style;
    }
    if (QPainter* p = Painter(w)) {
        QString s = QString::fromLatin1(text, n);
        // The font's points on the device: a printer's page shows it as
        // large as the screen does.
        p->setFont(Cached(w->font).font);
        if (w->tools.opaque_text) {
            int a = 0, d = 0;
            // y is the baseline, so the background starts an ascent above it: with y 100, ascent
            // 12 and descent 3 it fills rows 88 to 102. The window's own measuring functions are
            // used so that the box is in device pixels on a print window too. It must be filled
            // before the text is drawn.
            xvt_dwin_get_font_metrics(win, nullptr, &a, &d);
            int tw = xvt_dwin_get_text_width(win, text, n);
            p->fillRect(QRect(x, y - a, tw, a + d), ToQColor(w->tools.back_color));
        }
        // Text takes the foreground colour, not the pen tool's; the next call to Painter puts the
        // pen back.
        p->setPen(ToQColor(w->tools.fore_color));
        p->drawText(x, y, s);
        Shown(w);
    }
}

void xvt_dwin_scroll_rect(WINDOW win, const RCT* r, int dh, int dv) {
    XvtWindow* w = Get(win);
    if (!w || !r) return;
    if (auto* op = Record(w, xvt::test::DrawOp::Scroll)) {
        op->rect = *r;
        op->pts = {PNT{static_cast<short>(dv), static_cast<short>(dh)}};
    }
    if (w->surface.isNull()) return;
    // Qt allows one active painter on an image at a time, and another is opened below.
    EndPainting(w);
    QRect area = Inner(r).intersected(QRect(QPoint(0, 0), w->surface.size()));
    // A separate copy, so source and target may overlap.
    QImage part = w->surface.copy(area);
    {
        QPainter p(&w->surface);
        // Pixels moved beyond the scrolled area are dropped and don't spill over its surroundings.
        p.setClipRect(area);
        p.drawImage(area.topLeft() + QPoint(dh, dv), part);
    }
    // What the moved picture no longer covers: an area of rows 0 to 49 scrolled by dv -10 leaves
    // rows 40 to 49, which are invalidated for the program to redraw.
    QRegion uncovered = QRegion(area) - QRegion(area.translated(dh, dv));
    for (const QRect& u : uncovered) {
        RCT ur;
        // QRect's right and bottom are the last pixels inside, while an RCT's edges lie one
        // beyond.
        xvt_rect_set(&ur, u.left(), u.top(), u.right() + 1, u.bottom() + 1);
        xvt_dwin_invalidate_rect(win, &ur);
    }
    Shown(w);
}
