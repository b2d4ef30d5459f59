/*
 * Ends the program on a bad collection index and gives the fixed-type collections their class data
 * and stored form. Each Serialize here asks the archive for its direction and stores a count
 * before the entries, so that loading knows how many to read. The arrays load into a local vector
 * and move it into v_ last, so a read that throws leaves the old entries in place.
 */
#include "mfc/collect.h"

#include <cstdio>

namespace mfc {

// Takes the size and prints size - 1 as the upper bound: index 7 of 5 entries gives "7 outside
// 0..4".
void detail::IndexFault(const char* what, long long index, long long size) {
    std::fprintf(stderr, "mfc: %s %lld outside 0..%lld\n", what, index, size - 1);
    std::abort();
}

IMPLEMENT_SERIAL(CDWordArray, CObject, 1)
IMPLEMENT_SERIAL(CStringArray, CObject, 1)
IMPLEMENT_SERIAL(CObArray, CObject, 1)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 1)
IMPLEMENT_DYNAMIC(CPtrList, CObject)

void CDWordArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(v_.size()));
        ar.WriteArray(v_.data(), v_.size());
    } else {
        const DWORD n = ar.ReadCount(4);
        std::vector<DWORD> in(n);
        ar.ReadArray(in.data(), in.size());
        v_ = std::move(in);
    }
}

void CStringArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(v_.size()));
        for (const CString& s : v_) ar << s;
    } else {
        const DWORD n = ar.ReadCount(4);
        std::vector<CString> in(n);
        for (CString& s : in) ar >> s;
        v_ = std::move(in);
    }
}

void CObArray::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(v_.size()));
        for (CObject* o : v_) ar << o;
    } else {
        const DWORD n = ar.ReadCount(2);
        std::vector<CObject*> in;
        in.reserve(n);
        for (DWORD i = 0; i < n; ++i) in.push_back(ar.ReadObject(nullptr));
        v_ = std::move(in);
    }
}

// Loading adds at the tail of what the list already holds, where the arrays replace their entries.
void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(GetCount()));
        for (POSITION p = GetHeadPosition(); p;) ar << GetNext(p);
    } else {
        const DWORD n = ar.ReadCount(2);
        for (DWORD i = 0; i < n; ++i) AddTail(ar.ReadObject(nullptr));
    }
}

} // namespace mfc
