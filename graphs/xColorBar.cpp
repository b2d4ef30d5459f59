/*
 * Draws colour legends in three ways on top of the axis and image classes. The colour axis renders
 * a map once into an off-screen image, which Draw then only copies to the window; the colour bar
 * works out its boxes in Arrange and fills them in Draw; the colour table fills a matrix with a
 * value ramp and leaves the picture to xImage. Boxes and outlines are kept in window co-ordinates,
 * converted to device units while drawing and shifted by MoveWindowPoints. Colours have to be set
 * first: the bar's box count and the table's matrix rows come from the colour list.
 */
#include "graphs/xColorBar.h"

#include "numeric/xNumStr.h"

#include <algorithm>
#include <cmath>

namespace {
// Keeps the low 24 bits, which hold red, green and blue: 0x01FF8000 becomes 0x00FF8000.
COLOR Rgb(std::int32_t c) { return static_cast<COLOR>(c) & 0x00FFFFFFu; }

// Shared title style of the colour axis and the colour bar; a missing title is accepted. The text
// is not opaque, so its white background does not cover what lies behind it.
void TitleEnvironment(xGraphText* t) {
    if (!t) return;
    CEnvironment env;
    env.SetForegroundColor(COLOR_BLUE);
    env.SetBackgroundColor(COLOR_WHITE);
    env.SetBrushColor(COLOR_WHITE);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(COLOR_BLACK);
    env.SetPenWidth(1);
    env.SetFont(CFont("helvetica", XVT_FS_BOLD, 8));
    t->SetEnvironment(env, FALSE);
    t->SetOpaque(FALSE);
}

// A rectangle in window co-ordinates as the view's own.
CRect Localized(const CView* v, CRect r) {
    // Size expects the view's own co-ordinates, so the global origin is taken off: a window left
    // of 120 in a view starting at 100 becomes 20. The rectangle is passed by value and the
    // caller's stays as it was.
    CPoint o = v->GetGlobalOrigin();
    r.Translate(-o.x, -o.y);
    return r;
}
} // namespace

// --- colour axis -----------------------------------------------------------------------
xColorAxis::xColorAxis(xGraphFrame* parent, const CPoint& viewStart, const CPoint& viewEnd)
    : xAxis(parent, viewStart, viewEnd) {
    // Provisional box; SetColorMap replaces it with one derived from the end points.
    box_ = GetGlobalFrame();
    box_.Inflate(-2);
    majorDouble_ = 0;
    TitleEnvironment(title_);
}

// The image handle belongs to the axis and is released here or when SetColorMap replaces it.
xColorAxis::~xColorAxis() {
    if (image_) xvt_image_destroy(image_);
}

// Takes a picture of the map as it is now and keeps no pointer to it, so a map changed later has
// to be set again. A null map leaves the present picture alone. The box and name are replaced
// before the size is checked, so a size that is refused leaves them new with no image, and Draw
// then shows nothing.
void xColorAxis::SetColorMap(xColorMap* map) {
    if (!map) return;
    const int n = map->GetLevels(), d = map->GetDims();
    PNT a = parent_->WorldToNative(start_), b = parent_->WorldToNative(end_);
    // The box reaches 20 pixels to either side of the line, and min and max allow for either
    // drawing direction: ends at (100, 250) and (100, 50) give 80 to 120 across and 50 to 250
    // down.
    box_ = CRect(std::min(a.h, b.h) - 20, std::min(a.v, b.v), std::max(a.h, b.h) + 20, std::max(a.v, b.v));
    name_ = map->GetName();
    // Cleared at once, so that the early returns below cannot leave a handle to a destroyed image.
    if (image_) {
        xvt_image_destroy(image_);
        image_ = nullptr;
    }
    const int W = static_cast<int>(box_.Width()), H = static_cast<int>(box_.Height());
    // The image size and the rectangles are passed as short, hence the limit of 32767. At least
    // one level is needed because the band edges are divided by n.
    if (W < 1 || H < 1 || W > 32767 || H > 32767 || n < 1) return;
    // Two dimensions of 15 levels give 225 colours and fit the table with black and white; 16
    // levels give 256, which makes 258 and selects RGB.
    const int count = map->GetColourCount();
    // A colour table holds 256 entries: a map of more colours (with the
    // table's black and white) is pictured in RGB, so that every cell keeps
    // its own colour.
    const bool rgb = count + 2 > 256;
    image_ = xvt_image_create(rgb ? XVT_IMAGE_RGB : XVT_IMAGE_CL8, static_cast<short>(W), static_cast<short>(H), 0);
    if (!image_) return;
    if (!rgb) {
        xvt_image_set_ncolors(image_, static_cast<short>(std::min(256, count + 2)));
        // Entry 0 is black, the map's colours follow from 1, and white closes the table at count +
        // 1: 9 colours use entries 0 to 10.
        xvt_image_set_clut(image_, 0, COLOR_BLACK);
        int i = map->GetFirst(), k = 1;
        std::int32_t c;
        while (k <= count && k < 255 && map->Next(i, c)) xvt_image_set_clut(image_, static_cast<short>(k++), Rgb(c));
        xvt_image_set_clut(image_, static_cast<short>(std::min(255, count + 1)), COLOR_WHITE);
    }
    // The rectangles are in pixels of the image, counted from its own top left corner and not from
    // box_.
    auto fill = [&](int l, int t, int r, int bt, std::int32_t colour) {
        RCT rc;
        xvt_rect_set(&rc, static_cast<short>(l), static_cast<short>(t), static_cast<short>(r), static_cast<short>(bt));
        xvt_image_fill_rect(image_, Rgb(colour), &rc);
    };
    // One ramp becomes horizontal bands with level 0 at the bottom. Each edge is computed from the
    // full height, so neighbours share it and rounding leaves no gap: a height of 100 with 3
    // levels has edges at 100, 67, 34 and 0.
    if (d == 1) {
        for (int j = 0; j < n; ++j) fill(0, H - (j + 1) * H / n, W, H - j * H / n, map->RampColour(0, j));
    } else if (d == 2) {
        // Two ramps form a grid: the first runs from left to right, the second from bottom to top.
        for (int s = 0; s < n; ++s)
            for (int j = 0; j < n; ++j) {
                // AddMix only queues a colour; GetMixedColour sums the queue and empties it, so
                // each cell starts with an empty mix.
                map->AddMix(map->RampColour(0, s));
                map->AddMix(map->RampColour(1, j));
                fill(s * W / n, H - (j + 1) * H / n, (s + 1) * W / n, H - j * H / n, map->GetMixedColour());
            }
    }
}

// Walks from one "+" to the next, counting parts. "A+B" gives "A" for 0, "B" for 1 and an empty
// string for 2; two adjacent "+" enclose an empty part.
RWCString xColorAxis::NamePart(int k) const {
    std::string s(name_.data(), name_.length());
    int part = 0;
    size_t start = 0;
    for (;;) {
        size_t plus = s.find('+', start);
        if (part == k) return RWCString(s.substr(start, plus == std::string::npos ? std::string::npos : plus - start).c_str());
        if (plus == std::string::npos) return RWCString();
        start = plus + 1;
        ++part;
    }
}

void xColorAxis::Draw(const CRect& clip) {
    if (!image_) return;
    WINDOW w = GetXVTWindow();
    if (!w) return;
    CUnits* u = GetUnits();
    RCT c = ToDevice(u, clip);
    xvt_dwin_set_clip(w, &c);
    // The size comes from the image itself, so the copy always covers the whole picture whatever
    // box_ has become since.
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(image_, &iw, &ih);
    // The image and its texts go where the units put the box, at its size
    // there: on paper as large as on the screen.
    RCT dst = ToDevice(u, CRect(box_.left, box_.top, box_.left + iw, box_.top + ih)), src;
    xvt_rect_set(&src, 0, 0, iw, ih);
    xvt_dwin_draw_image(w, image_, &dst, &src);
    xvt_dwin_set_std_cpen(w, TL_PEN_BLACK);
    // Each line starts where the last one ended, so the four calls close the frame. PNT lists the
    // vertical co-ordinate first.
    xvt_dwin_draw_set_pos(w, PNT{dst.top, dst.left});
    xvt_dwin_draw_line(w, PNT{dst.top, dst.right});
    xvt_dwin_draw_line(w, PNT{dst.bottom, dst.right});
    xvt_dwin_draw_line(w, PNT{dst.bottom, dst.left});
    xvt_dwin_draw_line(w, PNT{dst.top, dst.left});
    // The font is released as soon as it is set, which relies on the window holding its own copy.
    XVT_FNTID f = xvt_font_create_desc("helvetica", 0, 7);
    xvt_dwin_set_font(w, f);
    xvt_font_destroy(f);
    xvt_dwin_set_fore_color(w, COLOR_BLACK);
    // For the name "A+B" and values 0 to 5 the upper text is "A 0" and the lower one "5 B".
    RWCString top = NamePart(0) + " " + xNumStr(startValue_, "%g");
    RWCString bottom = xNumStr(endValue_, "%g") + " " + NamePart(1);
    // The distances of the texts are scaled like the box; without units one logical pixel is one
    // device pixel.
    const int above = u ? static_cast<int>(u->VLogicalToPhysical(1)) : 1;
    const int below = u ? static_cast<int>(u->VLogicalToPhysical(10)) : 10;
    xvt_dwin_draw_text(w, dst.left, dst.top - above, top.data(), -1);
    xvt_dwin_draw_text(w, dst.left, dst.bottom + below, bottom.data(), -1);
    // The clip is lifted again so that it does not restrict later drawing in the same window.
    xvt_dwin_set_clip(w, nullptr);
}

// The box is a cached window position and has to follow the axis; the image holds no position and
// stays valid.
void xColorAxis::MoveWindowPoints(const CPoint& offset) {
    xAxis::MoveWindowPoints(offset);
    box_.Translate(offset);
}

// Places the title only and does not run the base arrangement. The title is centred above the box
// with 2 pixels to spare on either side: a box from 80 to 120 and a text 30 wide give 83 to 117.
void xColorAxis::Arrange(std::int32_t) {
    if (!title_) return;
    const float w = GetTextWidth(CFont(), title_->GetText());
    CRect r((box_.left + box_.right - w) / 2 - 2, box_.top - 2 * 8 - 3, (box_.left + box_.right + w) / 2 + 2,
            box_.top - 8 - 1);
    title_->Size(Localized(this, r));
}

// --- colour bar ------------------------------------------------------------------------
xColorBar::xColorBar(xGraphFrame* parent, const CPoint& viewStart, const CPoint& viewEnd)
    : xAxis(parent, viewStart, viewEnd) {
    tickLength_ = 10;
    // Holds until the first Arrange, which sets the thickness to the full tick length.
    thickness_ = tickLength_ - 1;
    majorDouble_ = 0;
    TitleEnvironment(title_);
}

xColorBar::~xColorBar() = default;

// Keeps the pointer without owning it, so the list must outlive its use here. The count is fixed
// at this call: a list that changes length has to be set again. The boxes are zero until Arrange
// computes them.
void xColorBar::SetColorList(xColorList* list) {
    list_ = list;
    count_ = list ? list->GetLength() : 0;
    try {
        boxes_.assign(static_cast<size_t>(count_), RCT{});
    } catch (const std::bad_alloc&) {
        xvt_dm_post_fatal_exit("ColorBar Error: Out of memory!");
    }
}

// Inheriting needs an xImage as the enclosure. Otherwise an error is posted, the flag stays set,
// and Draw falls back on the bar's own list.
void xColorBar::SetColorInherited(short flag) {
    inherited_ = flag;
    if (flag && !PPCanCast<xImage>(static_cast<CView*>(GetEnclosure())))
        xvt_dm_post_error("Programming Error - xColorBar::SetColorInherited(..)");
}

void xColorBar::SetZScaleType(std::int32_t type) {
    xGraphFrame::SetZScaleType(type);
    Arrange(3);
}

void xColorBar::Arrange(std::int32_t flag) {
    xAxis::Arrange(flag);
    thickness_ = tickLength_;
    // Guards the divisions below and the use of boxes_.front().
    if (count_ <= 0) return;
    // The steps are equal in world co-ordinates. Each boundary is converted separately instead of
    // adding up pixels, so rounding errors do not build up and adjacent boxes share an edge.
    const float sx = (end_.GetX() - start_.GetX()) / count_, sy = (end_.GetY() - start_.GetY()) / count_;
    PNT from = parent_->WorldToNative(start_);
    // Signed thickness: left and up are negative in window co-ordinates. If bits of both
    // directions are set, the later test wins; with none the boxes stay flat.
    int across = 0;
    if (side_ & (kTicksLeft | kTicksUp)) across = -thickness_;
    if (side_ & (kTicksRight | kTicksDown)) across = thickness_;
    for (int i = 1; i <= count_; ++i) {
        PNT p = parent_->WorldToNative(xWorldPoint(start_.GetX() + i * sx, start_.GetY() + i * sy, 0));
        RCT& b = boxes_[static_cast<size_t>(i - 1)];
        // A box runs along the axis to the next boundary and sideways by the thickness. On a
        // vertical axis at 100 with ticks left and thickness 10, a step from 200 to 180 gives 90
        // to 100 across and 180 to 200 down.
        int l = from.h, t = from.v, r = from.h, bt = from.v;
        if (sx != 0) r = p.h;
        else r = l + across;
        if (sy != 0) bt = p.v;
        else bt = t + across;
        if (sx != 0 && sy == 0) bt = t + across;
        b.left = static_cast<short>(std::min(l, r));
        b.right = static_cast<short>(std::max(l, r));
        b.top = static_cast<short>(std::min(t, bt));
        b.bottom = static_cast<short>(std::max(t, bt));
        from = p;
    }
    // The union of the boxes gives the outline and the place of the title.
    RCT u = boxes_.front();
    for (const RCT& b : boxes_) {
        u.left = std::min(u.left, b.left);
        u.top = std::min(u.top, b.top);
        u.right = std::max(u.right, b.right);
        u.bottom = std::max(u.bottom, b.bottom);
    }
    outline_[0] = PNT{u.top, u.left};
    outline_[1] = PNT{u.top, u.right};
    outline_[2] = PNT{u.bottom, u.right};
    outline_[3] = PNT{u.bottom, u.left};
    // The first corner is repeated so that the polyline closes.
    outline_[4] = outline_[0];
    if (title_) {
        const float w = GetTextWidth(CFont(), title_->GetText());
        CRect r((u.left + u.right - w) / 2 - 2, u.top - 2 * 8, (u.left + u.right + w) / 2 + 2, u.top - 8 + 2);
        title_->Size(Localized(this, r));
    }
}

void xColorBar::Draw(const CRect& clip) {
    WINDOW w = GetXVTWindow();
    if (!w) return;
    xColorList* list = list_;
    // Looked up at each drawing, so a change of the image's colours or Z scale shows without
    // setting a list here; list_ itself is not altered.
    if (inherited_ && PPCanCast<xImage>(static_cast<CView*>(GetEnclosure()))) {
        auto* img = static_cast<xImage*>(GetEnclosure());
        list = img->GetColorList(img->GetZScaleType());
    }
    CUnits* u = GetUnits();
    if (list) {
        DRAW_CTOOLS saved;
        xvt_dwin_get_draw_ctools(w, &saved);
        DRAW_CTOOLS t = saved;
        // An inherited list may differ in length from the one that sized the boxes, so both limits
        // are checked.
        for (size_t i = 0; i < boxes_.size() && static_cast<int>(i) < list->GetLength(); ++i) {
            // The list need not start at index 0, hence the offset by GetFirst().
            COLOR c = Rgb(list->LongArray::operator[](list->GetFirst() + static_cast<int>(i)));
            // Pen and brush get the same colour, so no separate border shows between boxes.
            t.pen.color = c;
            t.pen.pat = PAT_SOLID;
            t.brush.color = c;
            t.brush.pat = PAT_SOLID;
            xvt_dwin_set_draw_ctools(w, &t);
            RCT box = ToDevice(u, CRect(boxes_[i]));
            xvt_dwin_draw_rect(w, &box);
        }
        xvt_dwin_set_draw_ctools(w, &saved);
    }
    // Drawn after the boxes so that the line, ticks and labels lie on top of them.
    xAxis::Draw(clip);
    if (showOutline_ && count_ > 0) {
        xvt_dwin_set_std_cpen(w, TL_PEN_BLACK);
        PNT outline[5];
        for (int i = 0; i < 5; ++i)
            outline[i] = ToDevice(u, CPoint(outline_[i].h, outline_[i].v));
        xvt_dwin_draw_polyline(w, outline, 5);
    }
}

// Boxes and outline are cached by Arrange, so they have to shift together with the axis points.
void xColorBar::MoveWindowPoints(const CPoint& offset) {
    xAxis::MoveWindowPoints(offset);
    const short dx = static_cast<short>(offset.x), dy = static_cast<short>(offset.y);
    for (RCT& b : boxes_) {
        b.left = static_cast<short>(b.left + dx);
        b.right = static_cast<short>(b.right + dx);
        b.top = static_cast<short>(b.top + dy);
        b.bottom = static_cast<short>(b.bottom + dy);
    }
    for (PNT& p : outline_) {
        p.h = static_cast<short>(p.h + dx);
        p.v = static_cast<short>(p.v + dy);
    }
}

// --- colour table -----------------------------------------------------------------------
short xColorTbale_i::TitleOffset = 0;

xColorTbale_i::xColorTbale_i(CSubview* enclosure, const CRect& frame)
    : xImage(enclosure, frame, xWorldRect(0, 0, 0, 0)) {}

xColorTbale_i::~xColorTbale_i() = default;

void xColorTbale_i::SetColors(const xColorList* list) {
    if (!list) {
        xvt_dm_post_error("xColorTbale_i Error: Unable to initialize color bar with NULL pointer.");
        return;
    }
    // One row per colour with the list's own index bounds, and columns 1 to 3. SetValueRange fills
    // this shape, so it has to come afterwards.
    values_.ResizeBounds(list->GetFirst(), list->GetLast(), 1, 3);
    SetColorList(list);
}

void xColorTbale_i::SetValueRange(const FloatArray& values) { SetValueRange(values.GetMin(), values.GetMax()); }

void xColorTbale_i::SetValueRange(float min, float max) {
    SetWStartZ(min);
    SetWEndZ(max);
    const int n = values_.GetNRows();
    // The first row gets min and the last max: 5 rows from 0 to 100 hold 0, 25, 50, 75 and 100. A
    // single row uses step 0 to avoid dividing by zero.
    const float step = n > 1 ? (max - min) / (n - 1) : 0.0f;
    for (int r = values_.GetRowFirst(); r <= values_.GetRowLast(); ++r)
        for (int c = values_.GetColFirst(); c <= values_.GetColLast(); ++c)
            values_(r, c) = min + (r - values_.GetRowFirst()) * step;
    // The first column serves as the Y positions and the remaining two as the data, so the height
    // of a colour on the axis equals its value.
    SelectYArray(values_.GetColFirst());
    SetDataSet(&values_, Undefined, Undefined, values_.GetColFirst() + 1, values_.GetColLast(), 1);
    if (AddYAxis(GetWEndX())) {
        xAxis* a = GetYAxis();
        a->ShowTicks(1);
        a->SetTitle("mS/m");
        if (a->GetTitleText()) {
            a->GetTitleText()->SetText("mS/m");
            a->OffsetTitle(CPoint(TitleOffset, 0));
        }
        SetYScaleType(0);
        a->SetInterval(0);
        a->SetAnnotation(nullptr);
        a->SetTickSide(kTicksLeft);
    }
    ArrangeAll(3);
}

// Applies the type to the Y axis, since the ramp's values run along it; the version in xImage is
// not called.
void xColorTbale_i::SetZScaleType(std::int32_t type) {
    SetYScaleType(type);
    if (xAxis* a = GetYAxis()) {
        const float lo = values_(values_.GetRowFirst(), values_.GetColFirst());
        const float hi = values_(values_.GetRowLast(), values_.GetColFirst());
        if (type == kLogScale && lo > 0) {
            // Annotates at powers of ten between the ends of the ramp. For 5 to 2000, p is 0 and
            // the values are 5, 10, 100 and 1000, then 2000 repeated up to index 9.
            const int p = static_cast<int>(std::trunc(std::log10(lo) - 0.1));
            FloatArray v(0, 9);
            v[0] = std::max(static_cast<float>(std::pow(10.0, p)), lo);
            for (int i = 1; i <= 9; ++i) v[i] = std::min(static_cast<float>(std::pow(10.0, p + i)), hi);
            a->SetAnnotation(&v);
        } else {
            // Linear, or a lowest value without a logarithm: automatic values.
            a->SetAnnotation(nullptr);
        }
    }
    // The order matters: everything is arranged while the requested type is in force, then the Y
    // scale returns to 0 and only the table itself is arranged again.
    ArrangeAll(3);
    SetYScaleType(0);
    Arrange(3);
}
