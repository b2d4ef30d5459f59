// Drawing objects: fonts, environments (the pen, brush, colours, mode and
// font a view draws with), drawing contexts on views, units and images.
#pragma once

#include "powerpp/font.h"
#include "powerpp/geometry.h"
#include "rw/cstring.h"
#include "xvt/xvt_image.h"
#include "xvt/xvt_win.h"

class CUnits;
class CView;
class CWindow;

// A colour value that is not set.
inline constexpr COLOR COLOR_UNSET = 0xFFFFFFFFu;

class CEnvironment {
public:
    CEnvironment() = default;
    // Every field at once: the colours of background, foreground and brush,
    // the brush's pattern, the pen's colour, pattern and width, the font,
    // the drawing mode, the pen's style, opaque text, then the colours on
    // monochrome devices of background, foreground, brush and pen.
    CEnvironment(COLOR back, COLOR fore, COLOR brush, int brushPattern, COLOR pen, int penPattern, short penWidth,
                 const CFont& font, int mode, int penStyle, BOOLEAN opaque, COLOR backMono, COLOR foreMono,
                 COLOR brushMono, COLOR penMono)
        : fore_(fore), foreMono_(foreMono), back_(back), backMono_(backMono), brushColor_(brush),
          brushMono_(brushMono), brushPat_(brushPattern), penColor_(pen), penMono_(penMono), penPat_(penPattern),
          penWidth_(penWidth), penStyle_(penStyle), mode_(mode), font_(font), opaque_(opaque ? TRUE : FALSE) {}

    COLOR GetForegroundColor() const { return fore_; }
    COLOR GetBackgroundColor() const { return back_; }
    COLOR GetBrushColor() const { return brushColor_; }
    int GetBrushPattern() const { return brushPat_; }
    COLOR GetPenColor() const { return penColor_; }
    int GetPenPattern() const { return penPat_; }
    short GetPenWidth() const { return penWidth_; }
    int GetPenStyle() const { return penStyle_; }
    int GetDrawingMode() const { return mode_; }
    const CFont& GetFont() const { return font_; }
    BOOLEAN IsTextOpaque() const { return opaque_; }

    // The second colour is the one used on monochrome devices (−1: the same).
    void SetForegroundColor(COLOR c, COLOR mono = COLOR_UNSET) { fore_ = c; foreMono_ = mono; }
    void SetBackgroundColor(COLOR c, COLOR mono = COLOR_UNSET) { back_ = c; backMono_ = mono; }
    void SetBrushColor(COLOR c, COLOR mono = COLOR_UNSET) { brushColor_ = c; brushMono_ = mono; }
    void SetBrushPattern(int p) { brushPat_ = p; }
    void SetPenColor(COLOR c, COLOR mono = COLOR_UNSET) { penColor_ = c; penMono_ = mono; }
    void SetPenPattern(int p) { penPat_ = p; }
    void SetPenWidth(short w) { penWidth_ = w; }
    void SetPenStyle(int s) { penStyle_ = s; }
    void SetDrawingMode(int m) { mode_ = m; }
    void SetFont(const CFont& f) { font_ = f; }
    void SetTextOpaque(BOOLEAN on) { opaque_ = on; }

    // Applies the environment to the window: pen, brush, mode, colours
    // (unset ones: black text on the window's background) and font.
    void SetDrawingEnv(WINDOW win) const;

private:
    COLOR fore_ = COLOR_UNSET, foreMono_ = COLOR_UNSET;
    COLOR back_ = COLOR_UNSET, backMono_ = COLOR_UNSET;
    COLOR brushColor_ = COLOR_WHITE, brushMono_ = COLOR_UNSET;
    int brushPat_ = PAT_SOLID;
    COLOR penColor_ = COLOR_BLACK, penMono_ = COLOR_UNSET;
    int penPat_ = PAT_SOLID;
    short penWidth_ = 1;
    int penStyle_ = P_SOLID;
    int mode_ = M_COPY;
    CFont font_;
    BOOLEAN opaque_ = FALSE;
};

// Drawing on a view in its local co-ordinates, clipped to the view (and to
// the area being redrawn). The view's environment is applied at the start;
// the window's clip is restored at the end. Points, rectangles and clips go
// to the device through the view's units when it has some; font sizes do
// not.
class CDrawingContext {
public:
    explicit CDrawingContext(const CView* view);
    ~CDrawingContext();
    CDrawingContext(const CDrawingContext&) = delete;
    CDrawingContext& operator=(const CDrawingContext&) = delete;

    WINDOW GetWindow() const { return win_; }
    bool IsValid() const { return win_ != nullptr; }
    void SetClip(const CRect& localClip);

    void SetPen(COLOR c, short width = 1, int pattern = PAT_SOLID, int style = P_SOLID);
    void SetBrush(COLOR c, int pattern = PAT_SOLID);
    void SetForeColor(COLOR c);
    void SetBackColor(COLOR c);
    void SetDrawMode(int mode);
    void SetFont(const CFont& f);
    void SetTextOpaque(BOOLEAN on);

    void DrawLine(const CPoint& a, const CPoint& b);
    void DrawRect(const CRect& r);
    void DrawRoundRect(const CRect& r, int ovalWidth, int ovalHeight);
    void DrawOval(const CRect& r);
    // The arc of the ellipse in r from start to end degrees (counter-clockwise).
    void DrawArc(const CRect& r, float startDeg, float endDeg);
    void DrawPolyline(const CPoint* pts, int n);
    void DrawPolygon(const CPoint* pts, int n);
    // Text with its top-left corner at p.
    void DrawText(const CPoint& p, const RWCString& text);
    // Text with its baseline at p.y.
    void DrawTextBaseline(const CPoint& p, const RWCString& text);
    // A sunken frame of the given width inside r: dark top and left, light
    // bottom and right.
    void DrawInsetFrame(const CRect& r, int width, COLOR dark, COLOR light);
    // A frame of the given width just outside r.
    void DrawOutsetFrame(const CRect& r, int width, COLOR color);
    void ScrollRect(const CRect& r, float dx, float dy);
    void DrawImage(XVT_IMAGE img, const CRect& dst);

private:
    PNT P(const CPoint& p) const;
    RCT R(const CRect& r) const;
    bool TextMeetsClip(const PNT& baseline, const char* text) const;
    WINDOW win_ = nullptr;
    const CUnits* units_ = nullptr;
    CPoint origin_;
    bool hadClip_ = false;
    RCT oldClip_;
    RCT clip_;
    bool clipEmpty_ = false;
};

// Logical to physical units. Logical units are screen pixels; a units
// object maps them onto the device with one of two mappings, the screen
// mapping (a reduced or enlarged drawing on the screen) and the printer
// mapping (printer pixels per screen pixel), chosen by its output switch.
// Fonts are in points, so a printer needs no font scaling; a drawing on
// the screen under a screen mapping scales texts by it (FontSize).
class CUnits {
public:
    enum Output { kScreen, kPrinter };

    CUnits(float hScreen = 1.0f, float vScreen = 1.0f, float hPrinter = 1.0f, float vPrinter = 1.0f)
        : hScreen_(hScreen), vScreen_(vScreen), hPrinter_(hPrinter), vPrinter_(vPrinter) {}
    // Applied units leave the global slot when they go.
    ~CUnits();
    // A copy is not applied.
    CUnits(const CUnits&) = default;
    CUnits& operator=(const CUnits&) = default;

    void SetScreenMapping(float h, float v) { hScreen_ = h, vScreen_ = v; }
    void SetPrinterMapping(float h, float v) { hPrinter_ = h, vPrinter_ = v; }
    float GetHScreenMapping() const { return hScreen_; }
    float GetVScreenMapping() const { return vScreen_; }
    float GetHPrinterMapping() const { return hPrinter_; }
    float GetVPrinterMapping() const { return vPrinter_; }
    void SetOutput(Output o) { output_ = o; }
    Output GetOutput() const { return output_; }
    // The mapping of the current output.
    float GetHMapping() const { return output_ == kPrinter ? hPrinter_ : hScreen_; }
    float GetVMapping() const { return output_ == kPrinter ? vPrinter_ : vScreen_; }
    // Makes these the global units (GetGlobalUnits).
    void Apply();

    float HLogicalToPhysical(float x) const { return x * GetHMapping(); }
    float VLogicalToPhysical(float y) const { return y * GetVMapping(); }
    float HPhysicalToLogical(float x) const { return GetHMapping() != 0 ? x / GetHMapping() : x; }
    float VPhysicalToLogical(float y) const { return GetVMapping() != 0 ? y / GetVMapping() : y; }
    CPoint LogicalToPhysical(const CPoint& p) const { return {HLogicalToPhysical(p.x), VLogicalToPhysical(p.y)}; }
    CRect LogicalToPhysical(const CRect& r) const {
        return {HLogicalToPhysical(r.left), VLogicalToPhysical(r.top), HLogicalToPhysical(r.right),
                VLogicalToPhysical(r.bottom)};
    }
    // A font size scaled by the horizontal (vertical) screen mapping,
    // truncated, never below 3.
    long FontSize(long size) const;
    long VFontSize(long size) const;
    // A pen width on the device: a width of 1 (or less) stays the thinnest
    // line; wider pens keep their logical width.
    short PenWidth(long width) const;

private:
    float hScreen_, vScreen_, hPrinter_, vPrinter_;
    Output output_ = kScreen;
};

// The units for the whole program: null until units are applied; printing
// and scaled drawing apply theirs.
CUnits* GetGlobalUnits();
void SetGlobalUnits(CUnits* units);

// A logical point or rectangle in window co-ordinates as the toolkit's
// device one: through the units when there are some, else cut to whole
// pixels.
PNT ToDevice(const CUnits* units, const CPoint& p);
RCT ToDevice(const CUnits* units, const CRect& r);

// An image: read from a BMP file or made in memory.
class CImage {
public:
    CImage() = default;
    CImage(short width, short height, XVT_IMAGE_FORMAT format = XVT_IMAGE_RGB);
    explicit CImage(const char* bmpPath);
    CImage(const CImage& o);
    CImage& operator=(const CImage& o);
    ~CImage();

    BOOLEAN Read(const char* bmpPath);
    bool IsValid() const { return img_ != nullptr; }
    void GetDimensions(short& width, short& height) const;
    short GetWidth() const;
    short GetHeight() const;
    XVT_IMAGE GetXVTImage() const { return img_; }
    CImage Scaled(short width, short height) const;

private:
    XVT_IMAGE img_ = nullptr;
};

namespace pp {
// The clip of the drawing pass that runs (window co-ordinates).
CRect& CurrentDrawClip();

// While it lives, drawing starts from no clip of a pass: a view drawn onto
// another window (a picture, a page) inside a drawing pass is not cut by
// the pass's clip, which belongs to the first window.
class FreshDrawClip {
public:
    FreshDrawClip() : saved_(CurrentDrawClip()) { CurrentDrawClip() = MaxRect(); }
    ~FreshDrawClip() { CurrentDrawClip() = saved_; }
    FreshDrawClip(const FreshDrawClip&) = delete;
    FreshDrawClip& operator=(const FreshDrawClip&) = delete;

private:
    CRect saved_;
};
} // namespace pp
