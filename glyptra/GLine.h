// Drawables over larger data: CGLine, a poly-line over its own table of
// points or a window of a caller's table; CGText, a string placed in a
// domain; CGPicture, a picture handle placed in a domain.
//
// Stored forms (after a 32-bit schema number): CGLine (1) the own table's
// count and points, then start and end index; CGText (0) the domain and the
// string; CGPicture (1) the domain, the picture type, the transparent flag
// in 16 bits and the transparent colour. Older records (0) load without
// the indices or the transparency.
#pragma once

#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"
#include "glyptra/GRect.h"
#include "glyptra/GStyles.h"

#include "mfc/collect.h"
#include "mfc/cstring.h"

using CGPointTable = mfc::CArray<CGPoint, CGPoint>;

class CGLine : public CGC {
public:
    CGLine() = default;
    CGLine(CGPoint a, CGPoint b, CGLineStyle* style) { Create(a, b, style); }
    CGLine(const CGLine&) = default;
    CGLine& operator=(const CGLine&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual void SetPointTable(CGPointTable* table) { external_ = table; }
    virtual void SetIndexStart(int i) { start_ = i; }
    virtual void SetIndexEnd(int i) { end_ = i; }
    virtual void SetPLineStyle(CGLineStyle* style) { style_ = style; }
    // Whether the point (in the matrix's target space) lies within the
    // tolerance of a segment; the smallest distance through the pointer.
    virtual int IsHit(CGPoint& p, CGMatrix& m, double tolerance, double* distance);

    void Create(CGPoint a, CGPoint b, CGLineStyle* style);
    CGLineStyle* GetPLineStyle() const { return style_; }
    CGPointTable* GetPointTable() { return external_ ? external_ : &own_; }
    const CGPointTable* GetPointTable() const { return external_ ? external_ : &own_; }
    int GetIndexStart() const { return start_; }
    int GetIndexEnd() const { return end_; }
    int GetSizeMax() const { return GetPointTable()->GetSize(); }
    // The points of the window, cut to the current table.
    int GetSize() const;
    // Point i of the window; (0, 0, 0) outside the current table.
    CGPoint GetPoint(int i) const;

private:
    int GetSchemaVersion() const { return 1; }
    CGLineStyle* style_ = nullptr;
    CGPointTable* external_ = nullptr;
    CGPointTable own_;
    int start_ = 0;
    int end_ = 0;
};

class CGText : public CGC {
public:
    CGText() = default;
    CGText(const mfc::CString& text, const CGDomain& domain, CGTextStyle* style)
        : style_(style), domain_(domain), text_(text) {}
    CGText(const mfc::CString& text, CGPoint anchor, CGTextStyle* style)
        : style_(style), domain_(anchor, anchor + CGPoint(1, 0, 0), anchor + CGPoint(0, 1, 0), anchor + CGPoint(0, 0, 1)),
          text_(text) {}
    CGText(const CGText&) = default;
    CGText& operator=(const CGText&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    CGTextStyle* GetTextStylePtr() const { return style_; }
    CGDomain GetDomain() const { return domain_; }
    mfc::CString GetString() const { return text_; }

private:
    int GetSchemaVersion() const { return 0; }
    CGTextStyle* style_ = nullptr;
    CGDomain domain_;
    mfc::CString text_;
};

enum PictureType : int {};

class CGPicture : public CGC {
public:
    CGPicture() = default;
    CGPicture(PictureType type, void* handle, const CGDomain& domain) : type_(type), handle_(handle), domain_(domain) {}
    CGPicture(const CGPicture&) = default;
    CGPicture& operator=(const CGPicture&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    PictureType GetPictureType() const { return type_; }
    void SetPictureType(PictureType t) { type_ = t; }
    void* GetPictureHandle() const { return handle_; }
    void SetPictureHandle(void* h) { handle_ = h; }
    CGDomain GetPictureDomain() const { return domain_; }
    void SetPictureDomain(const CGDomain& d) { domain_ = d; }
    CGRect GetPictureRect() const { return domain_.GetBoundBox(); }
    void SetPictureRect(const CGRect& r) { domain_ = r; }
    int GetTransparent() const { return transparent_; }
    void SetTransparent(int t) { transparent_ = t; }
    mfc::COLORREF GetTransparentColor() const { return colour_; }
    void SetTransparentColor(mfc::COLORREF c) { colour_ = c; }

private:
    int GetSchemaVersion() const { return 1; }
    PictureType type_ = PictureType{};
    void* handle_ = nullptr;
    CGDomain domain_;
    int transparent_ = 0;
    mfc::COLORREF colour_ = 0;
};
