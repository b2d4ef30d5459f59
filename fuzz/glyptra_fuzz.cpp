// Fuzz target: the readers of the graphics library. The first byte chooses
// one, the rest is its input: 0 a colour look-up table file (CLT), 1 a
// value look-up table file (VLT), 2 a stored colour scale, 3 a stored array
// of data sets, 4 a stored document with its object tree. A crash, a hang
// or a leak is a finding; FALSE or the archive exception for a refused
// input is not. What loads is used: the scale maps values through its
// tables, the data sets are stored again, the document's nodes are found
// by their full identifiers, take mouse hits, are stored again and the
// active one is deleted.
#include "ScratchFile.h"

#include "glyptra/ColorScale.h"
#include "glyptra/GDataSet.h"
#include "glyptra/GDocument.h"
#include "glyptra/Glyptra.h"

#include "mfc/afx.h"
#include "mfc/msgbox.h"

#include <cstdint>
#include <set>

using namespace mfc;

namespace {

struct Silent : MessageBoxBackend {
    int Show(const std::string&, UINT) override { return IDOK; }
};

void UseScale(CColorScale& s) {
    for (int mapping : {0, 2, 3}) {
        s.SetMappingType(mapping, 1);
        for (double v : {-1e300, -1.0, 0.0, 0.5, 1.0, 1e300}) (void)s.GetColor(v);
    }
    s.SetScaleType(2, 1);
    (void)s.GetColorSel();
}

// Every node is found again by its full identifier (loading bounds the
// depth, so the walk's recursion is bounded too).
void Walk(CGDocument& doc, CGDObject* node) {
    if (doc.GetObject(node->GetFullID()) == nullptr && node->GetParent()) __builtin_trap();
    for (CGDObject* c = node->GetNextObject(1); c; c = node->GetNextObject(0)) Walk(doc, c);
}

void UseDocument(CGDocument& doc) {
    Walk(doc, &doc);
    CGlyptra g;
    for (int level : {1, 2, 3})
        for (int event : {1, 7, 2, 5, 6})
            for (double xy : {0.0, 15.0, 1e300}) (void)doc.ProcessHit(CGPoint(xy, xy, 0), level, &g, event, 1u);
    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        ar << static_cast<const CObject*>(&doc);
        ar.Close();
    }
    doc.OnEvent(5, nullptr, "", 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Silent silent;
    SetMessageBoxBackend(&silent);
    if (size < 1) return 0;
    const std::uint8_t kind = data[0] % 5;
    ++data;
    --size;
    if (kind <= 1) {
        const std::string path = kst::fuzz::WriteScratch("table.txt", data, size);
        CColorScale s;
        s.SetResolution(8, 1);
        if (kind == 0 ? s.ImportCLT(path.c_str()) : s.ImportVLT(path.c_str())) UseScale(s);
        return 0;
    }
    if (kind == 2) {
        CColorScale s;
        try {
            CMemFile f(data, size);
            CArchive ar(&f, CArchive::load);
            s.DoSerialize(ar);
        } catch (CException* e) {
            e->Delete();
            return 0;
        }
        UseScale(s);
        return 0;
    }
    if (kind == 4) {
        CObject* loaded = nullptr;
        try {
            CMemFile f(data, size);
            CArchive ar(&f, CArchive::load);
            ar >> loaded;
        } catch (CException* e) {
            e->Delete();
            return 0;
        }
        if (auto* doc = dynamic_cast<CGDocument*>(loaded)) UseDocument(*doc);
        delete loaded;
        return 0;
    }
    CObject* loaded = nullptr;
    try {
        CMemFile f(data, size);
        CArchive ar(&f, CArchive::load);
        ar >> loaded;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    auto* sets = dynamic_cast<CGDDataSetArray*>(loaded);
    std::set<CGDDataSet*> owned;
    if (sets) {
        for (int i = 0; i < sets->GetSize(); ++i) owned.insert(sets->GetAt(i));
        CMemFile out;
        CArchive ar(&out, CArchive::store);
        ar << static_cast<const CObject*>(sets);
        ar.Close();
    }
    for (CGDDataSet* s : owned) delete s;
    delete loaded;
    return 0;
}
