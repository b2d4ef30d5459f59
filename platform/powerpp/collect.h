// Collectable forms of the class library's strings, rectangles and points.
#pragma once

#include "powerpp/geometry.h"
#include "rw/collstr.h"
#include "rw/cstring.h"

// Class ids of the class library's collectables.
inline constexpr RWClassID PPID_STRINGRWC = 0xC100;
inline constexpr RWClassID PPID_RECTRWC = 0xC101;
inline constexpr RWClassID PPID_POINTRWC = 0xC102;

// A string of the class library.
using CStringRW = RWCString;

// A collectable string; equal when the texts are equal.
class CStringRWC : public RWCollectableString {
    RWDECLARE_COLLECTABLE(CStringRWC)
public:
    CStringRWC() = default;
    CStringRWC(const char* s) : RWCollectableString(s) {}
    CStringRWC(const RWCString& s) : RWCollectableString(s) {}
    bool isEqual(const RWCollectable* o) const override;
};

// A collectable rectangle; equal when the four sides are equal.
class CRectRWC : public RWCollectable, public CRect {
    RWDECLARE_COLLECTABLE(CRectRWC)
public:
    CRectRWC() = default;
    CRectRWC(const CRect& r) : CRect(r) {}
    CRectRWC(float l, float t, float r, float b) : CRect(l, t, r, b) {}
    bool isEqual(const RWCollectable* o) const override;
    RWspace binaryStoreSize() const override { return 16; }
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;
};

class CPointRWC : public RWCollectable, public CPoint {
    RWDECLARE_COLLECTABLE(CPointRWC)
public:
    CPointRWC() = default;
    CPointRWC(const CPoint& p) : CPoint(p) {}
    CPointRWC(float x, float y) : CPoint(x, y) {}
    bool isEqual(const RWCollectable* o) const override;
    RWspace binaryStoreSize() const override { return 8; }
    void saveGuts(RWFile& f) const override;
    void saveGuts(RWvostream& s) const override;
    void restoreGuts(RWFile& f) override;
    void restoreGuts(RWvistream& s) override;
};
