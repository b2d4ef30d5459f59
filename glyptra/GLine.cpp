/*
 * Gives lines, text and pictures their drawing call and stored form, and lines their point access
 * and hit test. A line shows a window, start_ to end_, of its point table; GetSize and GetPoint
 * apply it, and IsHit works through them. Styles, external tables and picture handles are not
 * stored, so loading clears these pointers and they must be set again.
 */
#include "glyptra/GLine.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include <algorithm>

using namespace mfc;

void CGLine::Create(CGPoint a, CGPoint b, CGLineStyle* style) {
    own_.RemoveAll();
    own_.Add(a);
    own_.Add(b);
    style_ = style;
    external_ = nullptr;
    start_ = end_ = 0;
}

int CGLine::GetSize() const {
    const int table = GetSizeMax();
    // Both 0 means the whole table. Otherwise the window includes both ends: in a table of 10, 3
    // to 5 gives 3 points and 3 to 20 gives 7.
    if (start_ == 0 && end_ == 0) return table;
    // A window reaching beyond the table is cut to it.
    const long long first = std::max(start_, 0);
    const long long last = std::min<long long>(end_, table - 1LL);
    return last >= first ? static_cast<int>(last - first + 1) : 0;
}

CGPoint CGLine::GetPoint(int i) const {
    // The index counts from start_: with start_ 3, point 2 is table entry 5. The wider type keeps
    // the sum from overflowing.
    const long long at = static_cast<long long>(i) + start_;
    const CGPointTable* t = GetPointTable();
    if (i < 0 || at < 0 || at >= t->GetSize()) return {};
    return t->GetAt(static_cast<int>(at));
}

void CGLine::Put(CGlyptra* g) { g->Put(*this); }

void CGLine::DoSerialize(CArchive& ar) {
    const int schema = SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        ar << own_.GetSize();
        for (int i = 0; i < own_.GetSize(); ++i) own_[i].DoSerialize(ar);
        ar << start_ << end_;
        return;
    }
    int n = 0;
    ar >> n;
    // Checked before SetSize, so a damaged count cannot cause a huge allocation; 100 points need
    // 2800 bytes left.
    if (n < 0 || static_cast<ULONGLONG>(n) * 28 > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    CGPointTable in;
    in.SetSize(n);
    for (int i = 0; i < n; ++i) in[i].DoSerialize(ar);
    int start = 0, end = 0;
    if (schema >= 1) ar >> start >> end;
    // Everything is read into locals first, so a failed read leaves the line as it was.
    own_.Copy(in);
    start_ = start;
    end_ = end;
    style_ = nullptr;
    external_ = nullptr;
}

int CGLine::IsHit(CGPoint& p, CGMatrix& m, double tolerance, double* distance) {
    const int n = GetSize();
    if (n < 2) return 0;
    bool hit = false;
    double best = 0;
    CGPoint previous = GetPoint(0);
    previous *= m;
    for (int i = 1; i < n; ++i) {
        CGPoint q = GetPoint(i);
        q *= m;
        double d = 0;
        // The nearest segment wins, so all are tested: distances 3 and 1 report 1. Without a hit
        // *distance is not written.
        if (p.PntInLine(previous, q, tolerance, &d) && (!hit || d < best)) {
            best = d;
            hit = true;
        }
        previous = q;
    }
    if (hit && distance) *distance = best;
    return hit ? 1 : 0;
}

void CGText::Put(CGlyptra* g) { g->Put(*this); }

void CGText::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    domain_.DoSerialize(ar);
    if (ar.IsStoring()) {
        ar << text_;
        return;
    }
    ar >> text_;
    style_ = nullptr;
}

void CGPicture::Put(CGlyptra* g) { g->Put(*this); }

void CGPicture::DoSerialize(CArchive& ar) {
    const int schema = SerializeSchema(ar, GetSchemaVersion());
    domain_.DoSerialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<int>(type_) << static_cast<WORD>(transparent_) << colour_;
        return;
    }
    int type = 0;
    ar >> type;
    type_ = static_cast<PictureType>(type);
    transparent_ = 0;
    colour_ = 0;
    // Schema 0 ends after the type, so the two values keep the zeros set above. The flag must be
    // read as 16 bits, as it was stored.
    if (schema >= 1) {
        WORD flag = 0;
        UINT colour = 0;
        ar >> flag >> colour;
        transparent_ = flag;
        colour_ = colour;
    }
    handle_ = nullptr;
}
