// Render attributes: small values a client puts into the graphics system
// before the drawables they apply to. The graphics system keeps the current
// palette, light, point, line, surface and text style; texture and stencil
// pass through.
//
// Stored forms (after a 32-bit schema number, 0): CGLineStyle the colour,
// pattern and weight (72 bytes); CGSurfStyle the colour, the texture's own
// schema number and the brush index (72); CGTextStyle the colour, the 60
// bytes of the font record, size units, alignment, format, deviation and
// extrusion as doubles (152); CGStencil the clear flag in 16 bits and six
// 32-bit values (30). Palette, light, point style and texture store their
// schema number only.
#pragma once

#include "glyptra/GColor.h"
#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"

#include "mfc/gdi.h"
#include "mfc/geometry.h"

namespace mfc {
class CDC;
class CWnd;
} // namespace mfc

struct HPALETTE__;
using HPALETTE = HPALETTE__*;

class CGPalette : public CGC {
public:
    CGPalette() = default;
    explicit CGPalette(HPALETTE h) : handle_(h) {}
    CGPalette(const CGPalette&) = default;
    CGPalette& operator=(const CGPalette&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual void SetHandle(HPALETTE h) { handle_ = h; }
    HPALETTE GetHandle() const { return handle_; }

private:
    int GetSchemaVersion() const { return 0; }
    HPALETTE handle_ = nullptr;
};

class CGLight : public CGC {
public:
    CGLight() = default;
    CGLight(CGPoint pos, double w) { Create(pos, w); }
    CGLight(const CGLight&) = default;
    CGLight& operator=(const CGLight&) = default;
    void Create(CGPoint pos, double w) {
        pos_ = pos;
        w_ = w;
    }
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    CGPoint GetPos() const { return pos_; }
    void SetPos(CGPoint p) { pos_ = p; }
    double GetW() const { return w_; }
    void SetW(double w) { w_ = w; }

private:
    int GetSchemaVersion() const { return 0; }
    CGPoint pos_;
    double w_ = 0.0;
};

class CGPointStyle : public CGC {
public:
    CGPointStyle() = default;
    explicit CGPointStyle(int v) : value_(v) {}
    CGPointStyle(const CGPointStyle&) = default;
    CGPointStyle& operator=(const CGPointStyle&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

private:
    friend class CGlyptra;
    int GetSchemaVersion() const { return 0; }
    int value_ = 0;
};

class CGTexture : public CGC {
public:
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
};

class CGLineStyle : public CGC {
public:
    CGLineStyle() = default;
    CGLineStyle(const CGColor& color, int weight, int pattern) : color_(color), pattern_(pattern), weight_(weight) {}
    CGLineStyle(const CGLineStyle&) = default;
    CGLineStyle& operator=(const CGLineStyle&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    // The "Line Style" dialog: 1 and the new values on OK, 0 otherwise.
    virtual int Edit();
    // White, then a horizontal line of the style's colour and weight across
    // the middle.
    virtual void Preview(mfc::CDC* dc, mfc::CRect rect);

    bool operator==(const CGLineStyle& o) const {
        return color_ == o.color_ && pattern_ == o.pattern_ && weight_ == o.weight_;
    }
    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }
    int GetPattern() const { return pattern_; }
    void SetPattern(int p) { pattern_ = p; }
    // In quarter points.
    int GetWeight() const { return weight_; }
    void SetWeight(int w) { weight_ = w; }
    // The pen width of a weight at the device's resolution: (dpi x + dpi y)
    // × weight ÷ 576, at least 1.
    static int PenWidth(int dpiX, int dpiY, int weight);

private:
    int GetSchemaVersion() const { return 0; }
    CGColor color_;
    int pattern_ = 0;
    int weight_ = 0;
};

class CGSurfStyle : public CGC {
public:
    static constexpr int kNoBrush = -9999;
    CGSurfStyle() = default;
    CGSurfStyle(const CGColor& color, int brush) : color_(color), brush_(brush) {}
    CGSurfStyle(const CGSurfStyle& o) : CGC(o), color_(o.color_), brush_(o.brush_) {}
    CGSurfStyle& operator=(const CGSurfStyle& o) {
        color_ = o.color_;
        brush_ = o.brush_;
        return *this;
    }
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    bool operator==(const CGSurfStyle& o) const { return color_ == o.color_ && brush_ == o.brush_; }
    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }
    int GetBrushIndex() const { return brush_; }
    void SetBrushIndex(int b) { brush_ = b; }
    bool IsBrushIndexValid() const { return brush_ != kNoBrush; }
    CGTexture GetTexture() const { return {}; }
    void SetTexture(const CGTexture&) {}

private:
    int GetSchemaVersion() const { return 0; }
    CGColor color_;
    int brush_ = kNoBrush;
    CGTexture texture_;
};

enum FontSizeUnits : int {};
enum FontFormat : int {};

class CGTextStyle : public CGC {
public:
    CGTextStyle();
    CGTextStyle(const mfc::LOGFONT& font, const CGColor& color, FontSizeUnits units, int alignment);
    CGTextStyle(const CGTextStyle&) = default;
    CGTextStyle& operator=(const CGTextStyle&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    // The font chooser on the screen: 1 and the chosen font on OK.
    virtual int Edit();
    // Runs the font chooser with a device context of that resolution (the
    // screen's for Edit, a property page's for its text-style dialog).
    int ChooseFont(int dpiY);

    // Every member and all 60 bytes of the font record (the face name's 32
    // bytes too).
    bool operator==(const CGTextStyle& o) const;

    const CGColor& GetColor() const { return color_; }
    void SetColor(const CGColor& c) { color_ = c; }
    const mfc::LOGFONT& GetLogFont() const { return font_; }
    void SetLogFont(const mfc::LOGFONT& f) { font_ = f; }
    FontSizeUnits GetSizeUnits() const { return units_; }
    void SetSizeUnits(FontSizeUnits u) { units_ = u; }
    FontFormat GetFormat() const { return format_; }
    void SetFormat(FontFormat f) { format_ = f; }
    int GetAlignment() const { return alignment_; }
    void SetAlignment(int a) { alignment_ = a; }
    float GetDeviation() const { return deviation_; }
    void SetDeviation(float d) { deviation_ = d; }
    float GetExtrusion() const { return extrusion_; }
    void SetExtrusion(float e) { extrusion_ = e; }

private:
    int GetSchemaVersion() const { return 0; }
    CGColor color_;
    mfc::LOGFONT font_;
    FontSizeUnits units_ = static_cast<FontSizeUnits>(3);
    FontFormat format_ = FontFormat{};
    int alignment_ = 8;
    float deviation_ = 0.1f;
    float extrusion_ = 0.0f;
};

enum StencilFunction : int {};
enum StencilOperation : int {};

class CGStencil : public CGC {
public:
    CGStencil() = default;
    CGStencil(StencilFunction f, StencilOperation op, int clear)
        : clear_(clear), function_(f), fail_(op), failZ_(op), passZ_(op) {}
    CGStencil(StencilFunction f, unsigned ref, unsigned mask, StencilOperation fail, StencilOperation failZ,
              StencilOperation passZ, int clear)
        : clear_(clear), ref_(ref), mask_(mask), function_(f), fail_(fail), failZ_(failZ), passZ_(passZ) {}
    CGStencil(const CGStencil&) = default;
    CGStencil& operator=(const CGStencil&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

    int GetClear() const { return clear_; }
    void SetClear(int c) { clear_ = c; }
    unsigned GetRefValue() const { return ref_; }
    void SetRefValue(unsigned v) { ref_ = v; }
    unsigned GetMask() const { return mask_; }
    void SetMask(unsigned m) { mask_ = m; }
    StencilFunction GetFunction() const { return function_; }
    void SetFunction(StencilFunction f) { function_ = f; }
    StencilOperation GetOperFail() const { return fail_; }
    StencilOperation GetOperFailZ() const { return failZ_; }
    StencilOperation GetOperPassZ() const { return passZ_; }
    void SetOperation(StencilOperation op) { fail_ = failZ_ = passZ_ = op; }
    void SetOperations(StencilOperation fail, StencilOperation failZ, StencilOperation passZ) {
        fail_ = fail;
        failZ_ = failZ;
        passZ_ = passZ;
    }

private:
    int GetSchemaVersion() const { return 0; }
    int clear_ = 0;
    unsigned ref_ = 1;
    unsigned mask_ = 1;
    StencilFunction function_ = static_cast<StencilFunction>(7);
    StencilOperation fail_ = StencilOperation{};
    StencilOperation failZ_ = StencilOperation{};
    StencilOperation passZ_ = StencilOperation{};
};

// The font height a chooser shows for a height in tenths of a point on a
// device of that vertical resolution: -(tenths × dpi ÷ 720) rounded to the
// nearest integer, halves away from zero.
int FontHeightForDevice(int tenths, int dpiY);
