// One-line edit fields for a single number: xValueLineText is a white
// one-line text with a stored number format whose height follows its font
// (the font's line height, twice the vertical inset and 2); xLongLineText
// reads and writes its text as a whole number, xFloatLineText as a float.
// Heights and margins pass through the view's units when it has them.
#pragma once

#include "powerpp/native.h"

class xValueLineText : public NLineText {
    PP_DECLARE_TYPE(xValueLineText)
public:
    // The field at the point, width wide, with the text-edit attributes
    // (16: editable), right margin, character limit and vertical inset;
    // courier 10, empty text.
    xValueLineText(CSubview* parent, const CPoint& origin, float width, unsigned txAttrs, float margin, int limit,
                   long inset);
    ~xValueLineText() override;

    void SetFormat(const RWCString& format);
    const RWCString& GetFormat() const { return format_; }
    // Remembers the text as the last set, then shows it.
    virtual void SetText(const RWCString& text);
    const RWCString& GetLastText() const { return lastText_; }
    // The font, then the field's height follows it.
    virtual void SetTextFont(const CFont& font);
    // The rectangle with its height replaced by the field's.
    void Size(const CRect& frame) override;
    // The field's height in the view's units.
    float FieldHeight() const;
    virtual short ClassCanGetKeyFocus() const { return 1; }
    // Attribute 16 (editable) off or on, then the edit follows.
    void Disable() override;
    void Enable() override;
    // 1 when the field holds no text.
    virtual short IsEmpty() const;
    virtual unsigned GetAttributes() const { return attrs_; }
    virtual void SetLimit(long limit);
    virtual long GetLimit() const { return limit_; }
    virtual void SetMargin(float margin);
    virtual float GetMargin() const;
    virtual void Reset();

protected:
    RWCString format_;
    RWCString lastText_;
    long inset_;

private:
    unsigned attrs_;
    long limit_ = 0;
    long marginPx_ = 0;
    CFont font_;
};

class xLongLineText : public xValueLineText {
    PP_DECLARE_TYPE(xLongLineText)
public:
    using xValueLineText::xValueLineText;
    // The text's leading whole number (atol), 0 when there is none.
    long GetLong() const;
    // A non-empty format is stored, a given font set; then the value is
    // shown in the stored format ("%ld" when none).
    void SetLong(long value, const RWCString& format = RWCString(), const CFont* font = nullptr);
};

class xFloatLineText : public xLongLineText {
    PP_DECLARE_TYPE(xFloatLineText)
public:
    using xLongLineText::xLongLineText;
    // The text's leading number (atof), 0 when there is none.
    float GetFloat() const;
    // As SetLong; without a stored format "%5.2e".
    void SetFloat(float value, const RWCString& format = RWCString(), const CFont* font = nullptr);
};
