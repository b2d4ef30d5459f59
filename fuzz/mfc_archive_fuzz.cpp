// Fuzz target: the class framework's archive loading an object graph from
// arbitrary bytes: objects of two classes, shared references, nulls, texts,
// variants, arrays of 32-bit values and lists of variants. A crash, a hang
// or a leak is a finding; the archive exception for a refused stream is
// not. A graph that loads is stored again, and that loads to the same bytes.
#include "mfc/afx.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

using namespace mfc;

namespace {

// Every object the archive made; the target frees what is left after each
// input (the archive itself frees an object whose loading failed).
std::set<CObject*>& made() {
    static std::set<CObject*> s;
    return s;
}

class CFuzzLeaf : public CObject {
    DECLARE_SERIAL(CFuzzLeaf)
public:
    CFuzzLeaf() { made().insert(this); }
    ~CFuzzLeaf() override { made().erase(this); }
    CString text;
    COleVariant value;
    CDWordArray ids;
    CList<COleVariant, const COleVariant&> marks;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << text << value;
        else ar >> text >> value;
        ids.Serialize(ar);
        marks.Serialize(ar);
    }
};
IMPLEMENT_SERIAL(CFuzzLeaf, CObject, 0)

class CFuzzNode : public CObject {
    DECLARE_SERIAL(CFuzzNode)
public:
    CFuzzNode() { made().insert(this); }
    ~CFuzzNode() override { made().erase(this); }
    CObArray children;
    CObject* peer = nullptr;
    void Serialize(CArchive& ar) override {
        children.Serialize(ar);
        if (ar.IsStoring()) ar << peer;
        else ar >> peer;
    }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, 0)

void freeAll() {
    while (!made().empty()) delete *made().begin();
}

std::vector<BYTE> store(CObject* o) {
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    ar << o;
    ar.Close();
    return f.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CObject* root = nullptr;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        ar >> root;
    } catch (CException* e) {
        e->Delete();
        freeAll();
        return 0;
    }
    const std::vector<BYTE> once = store(root);
    freeAll();
    CObject* again = nullptr;
    {
        CMemFile f(once);
        CArchive ar(&f, CArchive::load);
        ar >> again;
    }
    if (store(again) != once) std::abort();
    freeAll();
    return 0;
}
