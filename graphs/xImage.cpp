/*
 * Paints a block of matrix values as coloured cells into an off-screen image and copies that image
 * to the window. SetDataSet takes the block, chooses how many samples to skip, completes the Z
 * range and creates a blank image; it then sets state_ to 1, which Arrange and Draw wait for.
 * Arrange renders the cells through RenderByRows or RenderByColumns, and Draw only copies the
 * finished pixels. So new data shows up only after an Arrange that follows SetDataSet. The object
 * owns the native image and destroys it whenever it makes another.
 */
#include "graphs/xImage.h"

#include "graphs/xColorList.h"

#include "core/xIniSettings.h"
#include "powerpp/window.h"

#include <algorithm>
#include <cmath>
#include <new>

PP_DEFINE_TYPE(xImage, 4112, "xImage", xGraph::TypeInfo())

namespace {
constexpr float kUndef = static_cast<float>(xGraph::Undefined);
constexpr float kMissing = -32767.0f;

// Drops the top byte of a list entry, leaving the 24 colour bits.
COLOR Rgb(std::int32_t c) { return static_cast<COLOR>(c) & 0x00FFFFFFu; }
} // namespace

COLOR xImage::UnresolvedColour() {
    xIniSettings* s = GetSettings();
    return s ? s->GetUnresolvedColor() : COLOR_WHITE;
}

xImage::xImage() : xGraph() { InitImage(); }
xImage::xImage(CSubview* enclosure, const CRect& plotRect, const xWorldRect& world)
    : xGraph(enclosure, plotRect, world) {
    InitImage();
}
xImage::xImage(xGraph* parent, const xWorldRect& world) : xGraph(parent, world) { InitImage(); }

// The copy gets an image of its own, white until it is rendered, because each object destroys its
// own handle.
xImage::xImage(const xImage& o) : xGraph(o) {
    offsetColumn_ = o.offsetColumn_;
    curveFactor_ = o.curveFactor_;
    sampleFactor_ = o.sampleFactor_;
    imageRect_ = o.imageRect_;
    if (o.image_) CreateNativeImage();
}

// The image handle is not assigned: two objects holding the same one would both destroy it.
xImage& xImage::operator=(const xImage& o) {
    xGraph::operator=(o);
    offsetColumn_ = o.offsetColumn_;
    curveFactor_ = o.curveFactor_;
    sampleFactor_ = o.sampleFactor_;
    imageRect_ = o.imageRect_;
    return *this;
}

void xImage::InitImage() {}

xImage::~xImage() {
    if (image_) xvt_image_destroy(image_);
}

std::int32_t xImage::GetColorType() { return linList_ ? 1 : GetDefaultColorType(); }

// Clearing paletteType_ forces SetPalette past its early return, which compares only the colour
// type and would miss a change of list.
void xImage::SetZScaleType(std::int32_t type) {
    if (type == zType_) return;
    xGraphFrame::SetZScaleType(type);
    paletteType_ = 0;
    SetPalette();
}

CRect xImage::WorldRectToPlot(const xWorldRect& r) const {
    if (mapper_) {
        CRect out;
        mapper_->MapRect(r, out);
        return out;
    }
    return xGraphFrame::WorldRectToPlot(r);
}

// Rendering comes after the base class has arranged the graph, since cell positions depend on that
// arrangement.
void xImage::Arrange(std::int32_t flag) {
    xGraph::Arrange(flag);
    if (state_ == 1) RenderImage();
}

// Null data keeps the current block but still renews the step, the ranges and the image. The base
// call comes first because points_ is read below.
void xImage::SetDataSet(FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
                        short curvesInRows) {
    WINDOW win = GetXVTWindow();
    CURSOR old = win ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    if (win) xvt_win_set_cursor(win, CURSOR_WAIT);
    if (data) xGraph::SetDataSet(data, r1, r2, c1, c2, curvesInRows);
    const float w = plot_.Width();
    const float p = static_cast<float>(points_);
    // Wide data is thinned in steps of 1, 2 or 4. With a plot 300 wide, 500 points give 1, 700
    // give 2 (600 < 700) and 1300 give 4 (1200 < 1300).
    sampleFactor_ = 1;
    if (2 * w < p) sampleFactor_ = 2;
    if (4 * w < p) sampleFactor_ = 4;
    ComputeYRange();
    xColorList* list = GetColorList(zType_);
    // Output values run from 1 to the list's length; ColourOf and RenderByRows subtract 1 to get
    // an index from 0.
    SetOutputRangeZ(1, static_cast<float>(list ? list->GetLength() : 1));
    // Only an unset bound is taken from the data; a bound already given is kept.
    if (zStart_ == kUndef || zEnd_ == kUndef) {
        float mn = 0, mx = 0;
        GetDataRange(mn, mx);
        if (zStart_ != kUndef) mn = zStart_;
        if (zEnd_ != kUndef) mx = zEnd_;
        SetZRange(mn, mx);
    }
    CreateNativeImage();
    state_ = 1;
    // The window is checked again, as it must still exist for its old cursor to be restored.
    if (win && xvt_vobj_is_valid(win)) xvt_win_set_cursor(win, old);
}

// An image needs a plot of at least one pixel each way that fits 16 bits;
// otherwise there is none (and nothing is drawn).
void xImage::CreateNativeImage() {
    if (image_) {
        xvt_image_destroy(image_);
        image_ = nullptr;
    }
    // Cleared before the early returns, so that a failure leaves the image marked as not valid and
    // RenderImage and Draw skip it.
    valid_ = 0;
    float w = std::max(0.0f, std::trunc(plot_.Width())), h = std::max(0.0f, std::trunc(plot_.Height()));
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return;
    try {
        // A trial allocation of one byte per pixel, freed at once: a plot of 1000 by 800 asks for
        // 800000 bytes. If it fails, the graph goes without an image.
        delete[] new char[static_cast<size_t>(w) * static_cast<size_t>(h)];
    } catch (const std::bad_alloc&) {
        return;
    }
    xColorList* list = GetColorList(zType_);
    const int n = list ? list->GetLength() : 0;
    // A colour map's mixed colours are not entries of its list, so they go
    // into an RGB image, as a list too long for a palette does.
    const bool rgb = n > 253 || dynamic_cast<const xColorMap*>(list);
    image_ = xvt_image_create(rgb ? XVT_IMAGE_RGB : XVT_IMAGE_CL8, static_cast<short>(w), static_cast<short>(h), 0);
    if (!image_) return;
    valid_ = 1;
    // A new image has no colour table yet, so the remembered type is cleared to make SetPalette
    // fill it.
    if (!rgb) {
        paletteType_ = 0;
        SetPalette();
    }
    xvt_image_fill_rect(image_, COLOR_WHITE, nullptr);
}

// DrawImage calls this on every redraw; the type check makes that cheap while the colour type
// stays the same.
void xImage::SetPalette() {
    if (!image_) return;
    if (paletteType_ != 0 && paletteType_ == GetColorType()) return;
    paletteType_ = GetColorType();
    xColorList* list = GetColorList(zType_);
    const int n = list ? list->GetLength() : 0;
    if (n > 253 || xvt_image_get_format(image_) != XVT_IMAGE_CL8) return;
    // Entry 0 is black, 1 to n hold the list, n + 1 is white and n + 2 the unresolved colour. At
    // the limit of 253 list colours this makes 256 entries, all that 8 bits can address.
    xvt_image_set_ncolors(image_, static_cast<short>(n + 3));
    xvt_image_set_clut(image_, 0, COLOR_BLACK);
    for (int i = 0; i < n; ++i) xvt_image_set_clut(image_, static_cast<short>(i + 1), Rgb(list->LongArray::operator[](list->GetFirst() + i)));
    xvt_image_set_clut(image_, static_cast<short>(n + 1), COLOR_WHITE);
    xvt_image_set_clut(image_, static_cast<short>(n + 2), UnresolvedColour());
}

COLOR xImage::ColourOf(float v, const xColorList* list) const {
    return ColourOf(v, list, dynamic_cast<const xColorMap*>(list));
}

// Without a map, an output value of 5.5 becomes 4.5 and then index 4. Truncation goes towards
// zero, so an output of 0.4, just under the range, gives -0.6 and still index 0.
COLOR xImage::ColourOf(float v, const xColorList* list, const xColorMap* map) const {
    if (v == kMissing || !std::isfinite(v) || !list) return UnresolvedColour();
    if (map) {
        // A colour map's values are class codes, one level per ramp packed
        // into the value: the map mixes their colour, whatever the value range.
        if (v < 1 || v > 1e9f) return UnresolvedColour();
        // The bounds above keep this conversion inside 32 bits; casting a larger float would be
        // undefined.
        const auto code = static_cast<std::int32_t>(std::trunc(v));
        return map->HoldsCode(code) ? Rgb(map->ClassColour(code)) : UnresolvedColour();
    }
    float z = WorldToOutputZ(v) - 1;
    if (!std::isfinite(z) || z < -1e9f || z > 1e9f) return UnresolvedColour();
    int idx = static_cast<int>(std::trunc(z));
    if (!list->LongArray::IsValidIndex(idx)) return UnresolvedColour();
    return Rgb(list->LongArray::operator[](idx));
}

void xImage::RenderImage() {
    if (!valid_ || !image_) return;
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(image_, &iw, &ih);
    // Whole data steps per pixel, at least 1. For 1000 points on 300 pixels this is 3; the render
    // methods multiply it by sampleFactor_, here 2, so every sixth sample is used.
    std::int32_t a = iw < 2 ? 0 : points_ / iw, b = ih < 2 ? 0 : curves_ / ih;
    if (a < 1) a = 1;
    if (b < 1) b = 1;
    if (byRows_) RenderByRows(a, b);
    else RenderByColumns(a, b);
    // DrawImage takes the image's position from this rectangle, which is relative to the
    // enclosure.
    CRect r = WorldRectToView(GetWorldFrame());
    imageRect_ = r;
}

// Cells may reach past the plot, so they are cut to the image's bounds, and those wholly outside
// are dropped.
void xImage::Fill(const CRect& cell, COLOR c, short iw, short ih) {
    CRect clipped = cell.Intersect(CRect(0, 0, iw, ih));
    if (clipped.IsEmpty()) return;
    RCT r = clipped.ToRCT();
    xvt_image_fill_rect(image_, c, &r);
}

// Rows are curves: bands between one row's Y and the next, cells along X
// with a running colour average; runs of one colour are filled at once. A
// missing value is painted unresolved and starts the average again.
void xImage::RenderByRows(std::int32_t a, std::int32_t b) {
    if (!data_ || !image_ || curves_ == 0) return;
    a *= sampleFactor_;
    b *= curveFactor_;
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(image_, &iw, &ih);
    xvt_image_fill_rect(image_, COLOR_WHITE, nullptr);
    const xColorList* list = GetColorList(zType_);
    const xColorMap* codes = dynamic_cast<const xColorMap*>(list);
    const COLOR unresolved = UnresolvedColour();
    float top = GetCurveYByRows(r1_);
    // Each band lies between rows r - b and r and is coloured from row r, so the loop starts one
    // step in.
    for (int r = r1_ + b; r <= r2_; r += b) {
        current_ = r;
        const float bottom = GetCurveYByRows(r);
        // A row without a usable Y spoils the bands on both sides of it, because its Y also
        // becomes the next band's top.
        if (!std::isfinite(top) || !std::isfinite(bottom)) {
            top = bottom;
            continue;
        }
        float left = GetSampleXByRows(c1_);
        float v0 = (*data_)(r - b, c1_);
        bool fresh = v0 == kMissing || !std::isfinite(v0);
        float prev = fresh ? 0 : WorldToOutputZ(v0);
        COLOR run = COLOR_WHITE;
        float runLeft = left, lastX = left;
        bool first = true;
        for (int c = c1_ + a; c <= c2_; c += a) {
            const float x = GetSampleXByRows(c);
            if (!std::isfinite(x)) continue;
            const float v = (*data_)(r, c);
            COLOR colour;
            if (v == kMissing || !std::isfinite(v)) {
                colour = unresolved;
                fresh = true;
            } else if (codes) {
                // Class codes are not averaged.
                colour = ColourOf(v, list, codes);
            } else {
                float z = WorldToOutputZ(v) - 1;
                // The truncated average is carried on, so colours change gradually along the row:
                // after index 4, values at index 8 paint 6, then 7, then 7 again (7.5 truncated).
                float idx = fresh ? z : std::trunc((prev + z) / 2);
                fresh = false;
                prev = idx;
                int k = std::isfinite(idx) && std::fabs(idx) < 1e9f ? static_cast<int>(std::trunc(idx)) : -1;
                colour = list && list->LongArray::IsValidIndex(k) ? Rgb(list->LongArray::operator[](k)) : unresolved;
            }
            const bool last = c + a > c2_;
            // The first cell is painted at once, so a row with a single cell is not lost. For X 0
            // to 4 and colours A, A, B, B the fills are 0-1 A, 1-2 A and 2-4 B.
            if (first) {
                Fill(WorldRectToPlot(xWorldRect(lastX, top, x, bottom)), colour, iw, ih);
                run = colour;
                runLeft = x;
                first = false;
            } else if (colour != run || last) {
                if (colour != run) {
                    Fill(WorldRectToPlot(xWorldRect(runLeft, top, lastX, bottom)), run, iw, ih);
                    run = colour;
                    runLeft = lastX;
                }
                // No later cell would flush the open run, so the last one paints it up to its own
                // X.
                if (last) Fill(WorldRectToPlot(xWorldRect(runLeft, top, x, bottom)), run, iw, ih);
            }
            lastX = x;
        }
        top = bottom;
    }
}

// Rows are samples and columns are curves. Cells meet halfway between neighbours and are not
// averaged: samples at X 10, 20 and 30 give cells 10-15, 15-25 and 25-30.
void xImage::RenderByColumns(std::int32_t a, std::int32_t b) {
    if (!data_ || !image_ || curves_ == 0) return;
    a *= sampleFactor_;
    b *= curveFactor_;
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(image_, &iw, &ih);
    xvt_image_fill_rect(image_, COLOR_WHITE, nullptr);
    const xColorList* list = GetColorList(zType_);
    const xColorMap* map = dynamic_cast<const xColorMap*>(list);
    float left = GetSampleXByColumns(r1_);
    const float y0 = GetCurveYByColumns(c1_);
    for (int r = r1_; r <= r2_; r += a) {
        current_ = r;
        float xr = GetSampleXByColumns(r);
        float right = r + a <= r2_ ? (xr + GetSampleXByColumns(r + a)) / 2 : xr;
        float top = y0;
        float prevY = y0;
        for (int c = c1_ + b; c <= c2_; c += b) {
            float y = GetCurveYByColumns(c);
            float bottom = (prevY + y) / 2;
            // The band ending between columns c - b and c belongs to the earlier column, so its
            // value is used.
            COLOR colour = ColourOf((*data_)(r, c - b), list, map);
            if (std::isfinite(left) && std::isfinite(right) && std::isfinite(top) && std::isfinite(bottom))
                Fill(WorldRectToPlot(xWorldRect(left, top, right, bottom)), colour, iw, ih);
            top = bottom;
            prevY = y;
        }
        left = right;
    }
}

// Returns the offset column's value relative to yStart_: 130 with a start of 100 gives 30. It is 0
// when no column is set or the row or column lies outside the data.
float xImage::GetOffsetValue(std::int32_t row) {
    if (offsetColumn_ <= 0 || !data_) return 0;
    if (row < data_->GetRowFirst() || row > data_->GetRowLast() || offsetColumn_ > data_->GetColLast()) return 0;
    return (*data_)(row, offsetColumn_) - yStart_;
}

void xImage::DrawImage(const CRect& clip) {
    if (!image_) return;
    SetPalette();
    WINDOW win = GetXVTWindow();
    if (!win) return;
    short iw = 0, ih = 0;
    xvt_image_get_dimensions(image_, &iw, &ih);
    RCT oldClip;
    // The window's clip is remembered so that it can be put back after drawing; a null result
    // means there was none.
    bool hadClip = xvt_dwin_get_clip(win, &oldClip) != nullptr;
    RCT c = ToDevice(GetUnits(), clip);
    xvt_dwin_set_clip(win, &c);
    CPoint o = GetEnclosure() ? GetEnclosure()->GetGlobalOrigin() : CPoint();
    // Only the corner comes from imageRect_; the size is the image's own, so it is not stretched
    // before the units are applied.
    CRect d(imageRect_.left + o.x, imageRect_.top + o.y, imageRect_.left + o.x + iw, imageRect_.top + o.y + ih);
    if (CUnits* u = GetUnits())
        d = CRect(u->HLogicalToPhysical(d.left), u->VLogicalToPhysical(d.top), u->HLogicalToPhysical(d.right),
                  u->VLogicalToPhysical(d.bottom));
    else
        d = CRect(std::trunc(d.left), std::trunc(d.top), std::trunc(d.right), std::trunc(d.bottom));
    RCT dst = d.ToRCT(), src;
    xvt_rect_set(&src, 0, 0, iw, ih);
    xvt_dwin_draw_image(win, image_, &dst, &src);
    if (hadClip) xvt_dwin_set_clip(win, &oldClip);
    else xvt_dwin_set_clip(win, nullptr);
}

void xImage::Draw(const CRect& clip) {
    xGraph::Draw(clip);
    if (valid_ && state_ == 1) DrawImage(clip);
}

// Moving the rectangle by the same offset lets the image follow the graph without being rendered
// again.
void xImage::SetOrigin(const CPoint& offset) {
    xGraphFrame::SetOrigin(offset);
    imageRect_.Translate(offset);
}
