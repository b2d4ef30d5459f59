// CGColor: red, green, blue and a fourth component (alpha) as single reals
// in 0..1, the same colour in hue, saturation and lightness, and the packed
// colour 0x00BBGGRR. Setting it by RGB computes its HSL form and setting it
// by HSL its RGB form, with the sextant walks in single precision.
//
// Stored form (60 bytes): a 32-bit schema number (0), then R, G, B, H, S,
// L and A as doubles.
#pragma once

#include "glyptra/GCommand.h"

#include "mfc/geometry.h"
#include "mfc/types.h"

namespace mfc {
class CDC;
}

class CGColor : public CGC {
public:
    CGColor() = default;
    // From a packed colour: each byte × 1/255.
    explicit CGColor(mfc::COLORREF packed);
    CGColor(float r, float g, float b, float a);
    // Components 0..255, each × 1/255 (the fourth too).
    CGColor(int r, int g, int b, int a);
    CGColor(const CGColor&) = default;
    CGColor& operator=(const CGColor&) = default;
    ~CGColor() override = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    // The colour chooser with this colour preselected: TRUE and the chosen
    // colour on OK, FALSE and no change on Cancel.
    virtual mfc::BOOL Edit();
    // Fills the rectangle with the packed colour.
    virtual void Preview(mfc::CDC* dc, const mfc::RECT& rect);

    CGColor& SetRGB(float r, float g, float b);
    CGColor& SetHSL(float h, float s, float l);
    void RGB2HSL();
    void HSL2RGB();
    void SetColorRef();
    mfc::COLORREF GetColorRef() const { return packed_; }

    // R, G, B and A within 0.00001 of each other; H, S, L and the packed
    // colour are not compared.
    bool operator==(const CGColor& other) const;
    bool operator!=(const CGColor& other) const { return !(*this == other); }

    float GetR() const { return R; }
    float GetG() const { return G; }
    float GetB() const { return B; }
    float GetA() const { return A; }
    float GetH() const { return H; }
    float GetS() const { return S; }
    float GetL() const { return L; }
    void SetA(float a) { A = a; }

private:
    int GetSchemaVersion() const { return 0; }
    float R = 0, G = 0, B = 0, A = 0;
    float H = 0, S = 0, L = 0;
    mfc::COLORREF packed_ = 0;
};
