/*
 * Gives the drawing styles their stored form and, for lines and text, the dialogs that edit them.
 * Each DoSerialize handles the schema number first and must read its values in the order in which
 * it writes them, so a change in one branch needs its twin in the other. Editing copies a style
 * into a dialog and takes the result back only on OK. Font size is held in tenths of a point and
 * becomes a device height just for the font dialog.
 */
#include "glyptra/GStyles.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"
#include "glyptra/GlyptraDLL.h"
#include "glyptra/LineStyleDlg.h"

#include "mfc/dc.h"
#include "mfc/dialogs.h"

#include <cstring>

using namespace mfc;

// Converts tenths of a point to pixels, 720 tenths to the inch, rounding halves away from zero.
// The sign is flipped because a negative LOGFONT height means character height rather than cell
// height. For 110 at 96 dpi: 10560 + 360 = 10920, divided by 720 is 15, answer -15.
int FontHeightForDevice(int tenths, int dpiY) {
    // The product is formed in 64 bits so that a large size cannot overflow.
    const long long n = static_cast<long long>(tenths) * dpiY;
    const long long rounded = (n >= 0 ? n + 360 : n - 360) / 720;
    return -static_cast<int>(rounded);
}

// The call looks alike in every class, but *this has that class's own type and so selects its
// overload of CGlyptra::Put; one shared version in the base could not.
void CGPalette::Put(CGlyptra* g) { g->Put(*this); }
// For this class, the light, the point style and the texture, the schema number is the whole
// stored form. Loading still has to consume it, or the next object would start at the wrong place.
void CGPalette::DoSerialize(CArchive& ar) { SerializeSchema(ar, GetSchemaVersion()); }
void CGLight::Put(CGlyptra* g) { g->Put(*this); }
void CGLight::DoSerialize(CArchive& ar) { SerializeSchema(ar, GetSchemaVersion()); }
void CGPointStyle::Put(CGlyptra* g) { g->Put(*this); }
void CGPointStyle::DoSerialize(CArchive& ar) { SerializeSchema(ar, GetSchemaVersion()); }
void CGTexture::Put(CGlyptra* g) { g->Put(*this); }
void CGTexture::DoSerialize(CArchive& ar) { SerializeSchema(ar, GetSchemaVersion()); }

// --- line styles ---------------------------------------------------------------------

void CGLineStyle::Put(CGlyptra* g) { g->Put(*this); }

void CGLineStyle::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    color_.DoSerialize(ar);
    if (ar.IsStoring()) ar << pattern_ << weight_;
    else ar >> pattern_ >> weight_;
}

int CGLineStyle::Edit() {
    // Declared before the dialog, so it is in place when the dialog is built and outlives it.
    CGlyptraResourceScope resources;
    CLineStyleDlg dlg(nullptr);
    dlg.m_LineStyle.SetColor(color_);
    dlg.m_LineStyle.SetPattern(pattern_);
    dlg.m_LineStyle.SetWeight(weight_);
    // Any answer but OK leaves the style untouched.
    if (dlg.DoModal() != IDOK) return 0;
    color_ = dlg.m_LineStyle.GetColor();
    pattern_ = dlg.m_LineStyle.GetPattern();
    weight_ = dlg.m_LineStyle.GetWeight();
    return 1;
}

// Uses the mean of both resolutions, 288 weight units to the inch. At 96 by 96 dpi, weight 12
// gives 192 * 12 / 576 = 4 pixels. The result is held between 1 and 1048576, so a zero or negative
// weight still gives a visible line.
int CGLineStyle::PenWidth(int dpiX, int dpiY, int weight) {
    const long long w = (static_cast<long long>(dpiX) + dpiY) * weight / 576;
    return w > 0 ? static_cast<int>(std::min<long long>(w, 1 << 20)) : 1;
}

void CGLineStyle::Preview(CDC* dc, CRect rect) {
    if (!dc) return;
    dc->FillSolidRect(&rect, RGB(255, 255, 255));
    const int width = PenWidth(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY), weight_);
    CPen pen(PS_SOLID, width, color_.GetColorRef());
    CPen* old = dc->SelectObject(&pen);
    const int y = (rect.top + rect.bottom) / 2;
    dc->MoveTo(rect.left + 1, y);
    dc->LineTo(rect.right - 1, y);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    dc->SelectObject(old);
    pen.DeleteObject();
}

// --- surface styles ------------------------------------------------------------------------

void CGSurfStyle::Put(CGlyptra* g) { g->Put(*this); }

void CGSurfStyle::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    color_.DoSerialize(ar);
    // The texture adds only its own schema number, which sits between colour and brush.
    texture_.DoSerialize(ar);
    if (ar.IsStoring()) ar << brush_;
    else ar >> brush_;
}

// --- text styles ---------------------------------------------------------------------------

CGTextStyle::CGTextStyle() : color_(255, 0, 0, 0) {
    // In tenths of a point, so 12 points.
    font_.lfHeight = 120;
    font_.lfWeight = 400;
    font_.lfPitchAndFamily = 0x20;
    std::strcpy(font_.lfFaceName, "Arial");
}

CGTextStyle::CGTextStyle(const LOGFONT& font, const CGColor& color, FontSizeUnits units, int alignment)
    : color_(color), font_(font), units_(units), alignment_(alignment) {}

void CGTextStyle::Put(CGlyptra* g) { g->Put(*this); }

void CGTextStyle::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    color_.DoSerialize(ar);
    if (ar.IsStoring()) {
        // The font is written field by field at fixed widths, 20 bytes of numbers, 8 single bytes
        // and a 32-byte name, so the stored form does not depend on the structure's layout.
        const LONG numbers[5] = {font_.lfHeight, font_.lfWidth, font_.lfEscapement, font_.lfOrientation, font_.lfWeight};
        for (LONG v : numbers) ar << static_cast<int>(v);
        const BYTE bytes[8] = {font_.lfItalic,       font_.lfUnderline,     font_.lfStrikeOut, font_.lfCharSet,
                               font_.lfOutPrecision, font_.lfClipPrecision, font_.lfQuality,   font_.lfPitchAndFamily};
        ar.Write(bytes, 8);
        ar.Write(font_.lfFaceName, 32);
        ar << static_cast<int>(units_) << alignment_ << static_cast<int>(format_) << static_cast<double>(deviation_)
           << static_cast<double>(extrusion_);
        return;
    }
    // Read into locals and assigned at the end: if a read throws, the font and the settings after
    // it keep their old values, though the colour has already been loaded.
    LOGFONT f;
    int numbers[5];
    for (int& v : numbers) ar >> v;
    f.lfHeight = numbers[0];
    f.lfWidth = numbers[1];
    f.lfEscapement = numbers[2];
    f.lfOrientation = numbers[3];
    f.lfWeight = numbers[4];
    BYTE bytes[8];
    ar.Read(bytes, 8);
    f.lfItalic = bytes[0];
    f.lfUnderline = bytes[1];
    f.lfStrikeOut = bytes[2];
    f.lfCharSet = bytes[3];
    f.lfOutPrecision = bytes[4];
    f.lfClipPrecision = bytes[5];
    f.lfQuality = bytes[6];
    f.lfPitchAndFamily = bytes[7];
    ar.Read(f.lfFaceName, 32);
    int units = 0, alignment = 0, format = 0;
    double deviation = 0, extrusion = 0;
    ar >> units >> alignment >> format >> deviation >> extrusion;
    font_ = f;
    units_ = static_cast<FontSizeUnits>(units);
    alignment_ = alignment;
    format_ = static_cast<FontFormat>(format);
    deviation_ = static_cast<float>(deviation);
    extrusion_ = static_cast<float>(extrusion);
}

int CGTextStyle::ChooseFont(int dpiY) {
    CFontDialog dlg(nullptr, CF_SCREENFONTS | CF_EFFECTS, nullptr, nullptr);
    // Without this flag the dialog would not start from the font placed in m_lf.
    dlg.m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    dlg.m_lf = font_;
    dlg.m_lf.lfHeight = FontHeightForDevice(font_.lfHeight, dpiY);
    dlg.m_cf.rgbColors = color_.GetColorRef();
    dlg.m_cf.iPointSize = font_.lfHeight;
    if (dlg.DoModal() != IDOK) return 0;
    font_ = dlg.m_lf;
    // The dialog returns the height in device units; GetSize gives tenths of a point, the unit
    // kept here.
    font_.lfHeight = dlg.GetSize();
    color_ = CGColor(dlg.GetColor());
    return 1;
}

int CGTextStyle::Edit() {
    CDC screen;
    return ChooseFont(screen.GetDeviceCaps(LOGPIXELSY));
}

// Exact comparison, floats included. All 32 bytes of the face name count, also those after the
// terminator.
bool CGTextStyle::operator==(const CGTextStyle& o) const {
    const LOGFONT &a = font_, &b = o.font_;
    return deviation_ == o.deviation_ && alignment_ == o.alignment_ && extrusion_ == o.extrusion_ &&
           format_ == o.format_ && units_ == o.units_ && color_ == o.color_ && a.lfHeight == b.lfHeight &&
           a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement && a.lfOrientation == b.lfOrientation &&
           a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline &&
           a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet && a.lfOutPrecision == b.lfOutPrecision &&
           a.lfClipPrecision == b.lfClipPrecision && a.lfQuality == b.lfQuality &&
           a.lfPitchAndFamily == b.lfPitchAndFamily && std::memcmp(a.lfFaceName, b.lfFaceName, 32) == 0;
}

// --- stencils --------------------------------------------------------------------------------

void CGStencil::Put(CGlyptra* g) { g->Put(*this); }

void CGStencil::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        // The clear value takes 16 bits and the other six 32 bits each, 26 bytes after the schema
        // number.
        ar << static_cast<WORD>(clear_) << ref_ << mask_ << static_cast<int>(function_) << static_cast<int>(fail_)
           << static_cast<int>(failZ_) << static_cast<int>(passZ_);
        return;
    }
    WORD clear = 0;
    UINT ref = 0, mask = 0;
    int f = 0, a = 0, b = 0, c = 0;
    ar >> clear >> ref >> mask >> f >> a >> b >> c;
    clear_ = clear;
    ref_ = ref;
    mask_ = mask;
    function_ = static_cast<StencilFunction>(f);
    fail_ = static_cast<StencilOperation>(a);
    failZ_ = static_cast<StencilOperation>(b);
    passZ_ = static_cast<StencilOperation>(c);
}
