/*
 * Keeps a colour in three matching forms: RGB, HSL and a packed integer. The constructors and
 * setters fill one form, convert it to the other, and only then call SetColorRef, because the
 * conversion may clamp or replace R, G and B. Loading is different: it takes both real forms as
 * stored and rebuilds just the packed one.
 */
#include "glyptra/GColor.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include "mfc/dc.h"
#include "mfc/dialogs.h"

#include <cmath>

using namespace mfc;

namespace {
constexpr float kOne255 = 1.0f / 255.0f;   // 0.003921569
constexpr float kSixth = 1.0f / 6.0f;      // 0.16666667

// Below 0 or not a number: 0; above 1: 1.
void Clamp01(float& v) {
    if (!(v >= 0.0f)) v = 0.0f;
    else if (v > 1.0f) v = 1.0f;
}

// The component × 255 truncated toward zero; a loaded component outside
// 0..1 (or not a number) is held to the byte's range first.
BYTE ToByte(float c) {
    const float v = c * 255.0f;
    // The range tests come before the cast, since converting an out-of-range float to an integer
    // is undefined. A component of 0.5 becomes 127.5 and then 127.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<BYTE>(static_cast<int>(v));
}
} // namespace

CGColor::CGColor(COLORREF packed)
    : R(GetRValue(packed) * kOne255), G(GetGValue(packed) * kOne255), B(GetBValue(packed) * kOne255) {
    RGB2HSL();
    SetColorRef();
}

CGColor::CGColor(float r, float g, float b, float a) : R(r), G(g), B(b), A(a) {
    RGB2HSL();
    SetColorRef();
}

CGColor::CGColor(int r, int g, int b, int a)
    : R(static_cast<float>(r) * kOne255), G(static_cast<float>(g) * kOne255), B(static_cast<float>(b) * kOne255),
      A(static_cast<float>(a) * kOne255) {
    RGB2HSL();
    SetColorRef();
}

void CGColor::Put(CGlyptra* glyptra) { glyptra->Put(*this); }

void CGColor::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        // The loading branch reads by position, so this order must match it. Widening a float to
        // double is exact, so the components come back unchanged.
        ar << static_cast<double>(R) << static_cast<double>(G) << static_cast<double>(B) << static_cast<double>(H)
           << static_cast<double>(S) << static_cast<double>(L) << static_cast<double>(A);
    } else {
        double v[7];
        for (double& x : v) ar >> x;
        R = static_cast<float>(v[0]);
        G = static_cast<float>(v[1]);
        B = static_cast<float>(v[2]);
        H = static_cast<float>(v[3]);
        S = static_cast<float>(v[4]);
        L = static_cast<float>(v[5]);
        A = static_cast<float>(v[6]);
        SetColorRef();
    }
}

BOOL CGColor::Edit() {
    CColorDialog dlg(packed_, CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT);
    // On OK the whole object is replaced by one built from a packed colour, which leaves the
    // fourth component at 0.
    if (dlg.DoModal() != IDOK) return FALSE;
    *this = CGColor(dlg.GetColor());
    return TRUE;
}

void CGColor::Preview(CDC* dc, const RECT& rect) {
    if (!dc) return;
    CBrush brush(packed_);
    dc->FillSolidRect(&rect, brush.colour_);
    brush.DeleteObject();
}

CGColor& CGColor::SetRGB(float r, float g, float b) {
    R = r;
    G = g;
    B = b;
    // Resets alpha, so a caller that wants another value must call SetA afterwards.
    A = 0;
    RGB2HSL();
    SetColorRef();
    return *this;
}

CGColor& CGColor::SetHSL(float h, float s, float l) {
    H = h;
    S = s;
    L = l;
    A = 0;
    HSL2RGB();
    SetColorRef();
    return *this;
}

// Tries the six hue sextants in turn, each presuming which component is largest and which
// smallest, and takes the first whose results are consistent. For (1, 0.5, 0) sextant 0 fits: hue
// 0.5 / 6, saturation 1, lightness 0.5.
void CGColor::RGB2HSL() {
    Clamp01(R);
    Clamp01(G);
    Clamp01(B);
    // The presumed largest and smallest component and the numerator of
    // each sextant.
    const float his[6] = {R, G, G, B, B, R};
    const float los[6] = {B, B, R, R, G, G};
    const float nums[6] = {G - B, G - R, B - R, B - G, R - G, R - B};
    for (int k = 0; k < 6; ++k) {
        float hi = his[k];
        const float lo = los[k];
        // Equal components would divide by zero below. The nudge gives a grey of 0.5 hue 0 and a
        // saturation of about 0.000001.
        if (std::fabs(hi - lo) < 0.000001f) hi += 0.000001f;
        const float b = static_cast<float>(k) * kSixth;
        const float h = nums[k] / (6.0f * (hi - lo)) + b;
        const float l = (hi + lo) / 2.0f;
        const float s = l < 0.5f ? (hi - lo) / (hi + lo) : (hi - lo) / (2.0f - hi - lo);
        // A sextant includes its lower edge but not its upper one: yellow (1, 1, 0) fails sextant
        // 0 and is taken by sextant 1 with hue 1/6.
        if (h >= 0.0f && h <= 1.0f && hi >= lo && l >= 0.0f && l <= 1.0f && s >= 0.0f && s <= 1.0f && h >= b &&
            (h - b) * 6.0f < 1.0f) {
            H = h;
            S = s;
            L = l;
            return;
        }
    }
}

void CGColor::HSL2RGB() {
    Clamp01(H);
    Clamp01(S);
    Clamp01(L);
    // m1 is the smallest component and m2 the largest; f is the third one's distance from one of
    // them. Hue 0.25, saturation 1, lightness 0.5 give m1 = 0, m2 = 1, k = 1 and f = 0.5, hence
    // (0.5, 1, 0).
    const float m1 = L < 0.5f ? L - L * S : L - S + L * S;
    const float m2 = L <= 0.5f ? L + L * S : L + S * (1.0f - L);
    const int k = static_cast<int>(H * 6.0f);
    const float f = (H - static_cast<float>(k) * kSixth) * (m2 - m1) * 6.0f;
    switch (k) {
    case 0: R = m2; G = m1 + f; B = m1; break;
    case 1: R = m2 - f; G = m2; B = m1; break;
    case 2: R = m1; G = m2; B = m1 + f; break;
    case 3: R = m1; G = m2 - f; B = m2; break;
    case 4: R = m1 + f; G = m1; B = m2; break;
    case 5: R = m2; G = m1; B = m2 - f; break;
    default: break;   // a hue of exactly 1
    }
}

// Needed after every change to R, G or B; alpha is not packed, so SetA can do without it.
void CGColor::SetColorRef() { packed_ = RGB(ToByte(R), ToByte(G), ToByte(B)); }

bool CGColor::operator==(const CGColor& o) const {
    // Neighbouring byte levels lie about 0.0039 apart, so a difference of one level still counts
    // as unequal.
    return std::fabs(R - o.R) <= 0.00001f && std::fabs(G - o.G) <= 0.00001f && std::fabs(B - o.B) <= 0.00001f &&
           std::fabs(A - o.A) <= 0.00001f;
}
