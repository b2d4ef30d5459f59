// Collectable strings, rectangles and points of the class library.
#include "powerpp/collect.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

// Makes strings, rectangles and points comparable as collectables, and stores rectangles and
// points as plain floats. The file and stream forms use the same order of values, so saveGuts and
// restoreGuts must change together, along with binaryStoreSize in the header.
RWDEFINE_COLLECTABLE(CStringRWC, PPID_STRINGRWC)
RWDEFINE_COLLECTABLE(CRectRWC, PPID_RECTRWC)
RWDEFINE_COLLECTABLE(CPointRWC, PPID_POINTRWC)

bool CStringRWC::isEqual(const RWCollectable* o) const {
    // The cast is to RWCString, so another collectable string class with the same text is equal
    // too. A null or a non-string gives a null cast and so FALSE.
    auto* s = dynamic_cast<const RWCString*>(o);
    return s && static_cast<const RWCString&>(*this) == *s;
}

bool CRectRWC::isEqual(const RWCollectable* o) const {
    auto* r = dynamic_cast<const CRectRWC*>(o);
    return r && static_cast<const CRect&>(*this) == static_cast<const CRect&>(*r);
}

void CRectRWC::saveGuts(RWFile& f) const {
    // Four floats of 4 bytes make the 16 that binaryStoreSize reports.
    float v[4] = {left, top, right, bottom};
    f.Write(v, 4);
}
void CRectRWC::saveGuts(RWvostream& s) const {
    float v[4] = {left, top, right, bottom};
    s.put(v, 4);
}
void CRectRWC::restoreGuts(RWFile& f) {
    float v[4] = {};
    // A failed read leaves the rectangle as it was.
    if (f.Read(v, 4)) *static_cast<CRect*>(this) = CRect(v[0], v[1], v[2], v[3]);
}
void CRectRWC::restoreGuts(RWvistream& s) {
    float v[4] = {};
    s.get(v, 4);
    *static_cast<CRect*>(this) = CRect(v[0], v[1], v[2], v[3]);
}

bool CPointRWC::isEqual(const RWCollectable* o) const {
    auto* p = dynamic_cast<const CPointRWC*>(o);
    return p && static_cast<const CPoint&>(*this) == static_cast<const CPoint&>(*p);
}

void CPointRWC::saveGuts(RWFile& f) const {
    float v[2] = {x, y};
    f.Write(v, 2);
}
void CPointRWC::saveGuts(RWvostream& s) const {
    float v[2] = {x, y};
    s.put(v, 2);
}
void CPointRWC::restoreGuts(RWFile& f) {
    float v[2] = {};
    if (f.Read(v, 2)) {
        x = v[0];
        y = v[1];
    }
}
void CPointRWC::restoreGuts(RWvistream& s) {
    float v[2] = {};
    s.get(v, 2);
    x = v[0];
    y = v[1];
}
