// One-line number fields.
#include "ui/xValueLineText.h"

#include "numeric/xNumStr.h"

#include <cmath>
#include <cstdlib>

// Keeps a number field's text, format and font together, with the height derived from the font
// instead of taken from the caller. Numbers go in through SetLong or SetFloat, which format them
// and pass the string to SetText; GetLong and GetFloat parse the text back, so precision the
// format drops is lost. Font changes pass through SetTextFont, which ends in Size.
PP_DEFINE_TYPE(xValueLineText, 23122, "xValueLineText", NLineText::TypeInfo())
PP_DEFINE_TYPE(xLongLineText, 23123, "xLongLineText", xValueLineText::TypeInfo())
PP_DEFINE_TYPE(xFloatLineText, 23124, "xFloatLineText", xLongLineText::TypeInfo())

namespace {
constexpr unsigned kEditable = 16;
}

// The height of 1 is a placeholder: SetTextFont at the end calls Size, which replaces it, and this
// needs inset_ already set.
xValueLineText::xValueLineText(CSubview* parent, const CPoint& origin, float width, unsigned txAttrs, float margin,
                               int limit, long inset)
    : NLineText(parent, CRect(origin.x, origin.y, origin.x + width, origin.y + 1), RWCString(),
                (txAttrs & kEditable) ? 0 : CTL_FLAG_READONLY),
      inset_(inset), attrs_(txAttrs) {
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_WHITE);
    SetEnvironment(env, FALSE);
    SetLimit(limit);
    SetMargin(margin);
    SetTextFont(CFont("courier", XVT_FS_NONE, 10));
}

xValueLineText::~xValueLineText() = default;

// Sets the same text again; the number in it is not reformatted until the next SetLong or
// SetFloat.
void xValueLineText::SetFormat(const RWCString& format) {
    format_ = format;
    SetText(GetText());
}

void xValueLineText::SetText(const RWCString& text) {
    lastText_ = text;
    NLineText::SetText(text);
}

// A line height of 12 with an inset of 3 gives 12 + 6 + 2 = 20 physical units, before conversion.
float xValueLineText::FieldHeight() const {
    const float h = static_cast<float>(font_.GetLineHeight() + 2 * inset_ + 2);
    if (CUnits* u = GetUnits()) return u->VPhysicalToLogical(h);
    return h;
}

// font_ must be stored before Size runs, because FieldHeight measures it.
void xValueLineText::SetTextFont(const CFont& font) {
    font_ = font;
    NLineText::SetFont(font);
    CEnvironment env = *GetEnvironment();
    env.SetFont(font);
    CView::SetEnvironment(env, FALSE);
    Size(GetFrame());
}

void xValueLineText::Size(const CRect& frame) {
    CRect r = frame;
    r.bottom = r.top + FieldHeight();
    NLineText::Size(r);
}

void xValueLineText::Disable() {
    attrs_ &= ~kEditable;
    SetReadOnly(TRUE);
    NLineText::Disable();
}

void xValueLineText::Enable() {
    attrs_ |= kEditable;
    SetReadOnly(FALSE);
    NLineText::Enable();
}

short xValueLineText::IsEmpty() const { return GetText().isNull() ? 1 : 0; }

void xValueLineText::SetLimit(long limit) {
    limit_ = limit;
    NLineText::SetLimit(static_cast<int>(limit));
}

// Kept in physical units, rounded with units and truncated without, so GetMargin can differ
// slightly from the value given.
void xValueLineText::SetMargin(float margin) {
    if (CUnits* u = GetUnits()) marginPx_ = std::lround(u->HLogicalToPhysical(margin));
    else marginPx_ = static_cast<long>(margin);
}

float xValueLineText::GetMargin() const {
    if (CUnits* u = GetUnits()) return u->HPhysicalToLogical(static_cast<float>(marginPx_));
    return static_cast<float>(marginPx_);
}

// Bypasses the class's own SetText, so GetLastText still returns the earlier text.
void xValueLineText::Reset() { NLineText::SetText(RWCString()); }

long xLongLineText::GetLong() const { return std::atol(GetText().data()); }

void xLongLineText::SetLong(long value, const RWCString& format, const CFont* font) {
    if (!format.isNull()) format_ = format;
    if (font) SetTextFont(*font);
    SetText(xNumStr(value, format_));
}

float xFloatLineText::GetFloat() const { return static_cast<float>(std::atof(GetText().data())); }

// A format passed here stays in force for later calls that give none.
void xFloatLineText::SetFloat(float value, const RWCString& format, const CFont* font) {
    if (!format.isNull()) format_ = format;
    if (font) SetTextFont(*font);
    SetText(xNumStr(value, format_));
}
