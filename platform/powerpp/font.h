// Fonts as values: family, style and size. Measuring a text and mapping the
// font into a window need the window system (draw.cpp); the settings and
// the data code only keep and compare fonts.
#pragma once

#include "rw/cstring.h"
#include "xvt/xvt_type.h"

class CFont {
public:
    CFont();   // the standard font
    CFont(const RWCString& family, unsigned style, long size) : family_(family), style_(style), size_(size) {}

    const RWCString& GetFamily() const { return family_; }
    unsigned GetStyle() const { return style_; }
    long GetSize() const { return size_; }
    void SetFamily(const RWCString& f) { family_ = f; }
    void SetStyle(unsigned s) { style_ = s; }
    void SetSize(long s) { size_ = s; }

    // Makes this the window's current font.
    void Map(WINDOW win) const;
    int GetTextWidth(const RWCString& text) const;
    void GetMetrics(int* leading, int* ascent, int* descent) const;
    // Ascent + descent + leading.
    int GetLineHeight() const;

    bool operator==(const CFont& o) const {
        return family_ == o.family_ && style_ == o.style_ && size_ == o.size_;
    }

private:
    RWCString family_;
    unsigned style_ = 0;
    long size_ = 9;
};
